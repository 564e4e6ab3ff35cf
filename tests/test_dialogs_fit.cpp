// Every caption of every window, and every line of every help page, shows
// whole at the default font.
#include <QDialog>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

#include "dialogs/form1.h"
#include "dialogs/form10.h"
#include "dialogs/form11.h"
#include "dialogs/form12.h"
#include "dialogs/form13.h"
#include "dialogs/form14.h"
#include "dialogs/form15.h"
#include "dialogs/form2.h"
#include "dialogs/form3.h"
#include "dialogs/form5.h"
#include "dialogs/form6.h"
#include "dialogs/form7.h"
#include "dialogs/form8.h"
#include "dialogs/form9.h"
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
    const std::vector<std::pair<const char*, std::function<QWidget*()>>> windows = {
        {"Form1", [&] { return new Form1(w); }},   {"Form2", [&] { return new Form2(w); }},
        {"Form3", [&] { return new Form3(w); }},   {"Form5", [&] { return new Form5(w); }},
        {"Form6", [&] { return new Form6(); }},    {"Form7", [&] { return new Form7(w); }},
        {"Form8", [&] { return new Form8(w); }},   {"Form9", [&] { return new Form9(w); }},
        {"Form10", [&] { return new Form10(w); }}, {"Form12", [&] { return new Form12(); }},
        {"Form13", [&] { return new Form13(w); }}, {"Form14", [&] { return new Form14(w); }},
        {"Form15", [&] { return new Form15(w); }},
    };
    for (const auto& [name, make] : windows) {
        QWidget* d = make();
        d->show();
        Pump();
        // The size preview of the options shows as much of its sample as the box holds.
        auto* options = qobject_cast<Form5*>(d);
        ExpectWhole(*d, name, options ? std::vector<const QWidget*>{options->Label2} : std::vector<const QWidget*>{});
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
