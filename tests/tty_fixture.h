// A fresh main window in a temporary program directory (with the terminal
// font beside it), its process end caught, and modal dialogs answered.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "app/inet.h"
#include "dialogs/line_shape.h"
#include "dialogs/modal.h"
#include "screen/decoder.h"

namespace zuduze::test {

class TtyTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Builds the window; withFont copies the terminal font into the program directory.
    TTY& Make(bool withFont = true);
    // Builds the window over the given files, as main() would.
    TTY& Make(ProgramFiles files);
    std::string Dir() const { return dir_.path().toStdString(); }
    // Runs the event loop until pending queued calls have run.
    static void Pump(int ms = 0);

    QTemporaryDir dir_;
    std::unique_ptr<TTY> tty_;
    std::vector<std::string> dialogsSeen;  // window class names of modal dialogs shown
    int exitCode = -1;
    // What a modal dialog does when shown; default: close it (reject).
    std::function<void(QDialog&)> answer;
};

}  // namespace zuduze::test
