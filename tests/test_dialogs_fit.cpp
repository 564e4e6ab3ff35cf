// Every caption of every window, and every line of every help page, shows
// whole at the default font.
#include <QDialog>
#include <gtest/gtest.h>

#include "dialogs/form11.h"
#include "dialogs/form5.h"
#include "dialogs/program_windows.h"
#include "tests/test_dialogs_util.h"
#include "tests/tty_fixture.h"

namespace zuduze {
namespace {

using FitTest = test::TtyTest;

void ExpectWhole(const QWidget& window, const std::string& where, const std::vector<const QWidget*>& samples = {}) {
    for (const std::string& cut : test::CutCaptions(&window, samples)) ADD_FAILURE() << where << ": " << cut;
}

TEST_F(FitTest, EveryCaptionOfEveryWindow) {
    TTY& w = Make();
    w.Load(false);
    Pump(20);
    ExpectWhole(w, "main window");
    for (const ProgramWindow& window : ProgramWindows()) {
        QWidget* d = window.make(w);
        d->show();
        Pump();
        // The size preview of the options shows as much of its sample as the box holds.
        auto* options = qobject_cast<Form5*>(d);
        ExpectWhole(*d, window.name,
                    options ? std::vector<const QWidget*>{options->Label2} : std::vector<const QWidget*>{});
        d->close();
        delete d;
    }
}

TEST_F(FitTest, EveryLineOfEveryHelpPage) {
    TTY& w = Make();
    w.Load(false);
    for (int16_t set : {-8, 0, 5, 8, 10, 15, 3}) {
        w.g.helpPage = set;
        Form11 f(w);
        f.show();
        for (int page = 0;; ++page) {
            ExpectWhole(f, "help " + std::to_string(set) + " page " + std::to_string(page));
            if (page == f.LastPage()) break;
            f.Command2Click(0);
        }
    }
}

}  // namespace
}  // namespace zuduze
