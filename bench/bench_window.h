// A loaded main window in a scratch directory for the benchmarks that go
// through the real window; dialogs are closed at once.
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "app/inet.h"
#include "dialogs/modal.h"

namespace zuduze::bench {

struct Window {
    Window() {
        QFile::copy(QStringLiteral(ZZ_SOURCE_DIR "/resources/TAV_CEPT.TTF"), dir.path() + "/TAV_CEPT.TTF");
        SetModalHook([](QDialog& d) { d.reject(); });
        w = std::make_unique<TTY>(ProgramFiles{dir.path().toStdString(), "zuduze"});
        w->exitFunction = [](int) {};
        w->Load(false);
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    }
    ~Window() {
        w.reset();
        SetModalHook({});
    }
    // The emulation at 12 points, the size the decoders' own benchmarks draw at.
    void Emulation(int16_t e) {
        w->g.nextgraf = std::string("00") + static_cast<char>('0' + e) + "12";
        w->Repaint();
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    QTemporaryDir dir;
    std::unique_ptr<TTY> w;
};

}  // namespace zuduze::bench
