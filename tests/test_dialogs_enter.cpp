// Enter in every window presses the button that has the focus, and only that one.
#include <QPushButton>
#include <QTest>
#include <functional>

#include "dialogs/form1.h"
#include "dialogs/form10.h"
#include "dialogs/form11.h"
#include "dialogs/form12.h"
#include "dialogs/form14.h"
#include "dialogs/form2.h"
#include "dialogs/form3.h"
#include "dialogs/form5.h"
#include "dialogs/form6.h"
#include "dialogs/form7.h"
#include "dialogs/form8.h"
#include "dialogs/form9.h"
#include "tests/tty_fixture.h"

namespace zuduze {
namespace {

using EnterTest = test::TtyTest;

TEST_F(EnterTest, EnterPressesTheFocusedButtonInEveryWindow) {
    TTY& w = Make();
    w.Load(false);
    Pump(20);
    const std::vector<std::pair<const char*, std::function<QWidget*()>>> windows = {
        {"Form1", [&] { return new Form1(w); }},   {"Form2", [&] { return new Form2(w); }},
        {"Form3", [&] { return new Form3(w); }},   {"Form5", [&] { return new Form5(w); }},
        {"Form6", [&] { return new Form6(); }},    {"Form7", [&] { return new Form7(w); }},
        {"Form8", [&] { return new Form8(w); }},   {"Form9", [&] { return new Form9(w); }},
        {"Form10", [&] { return new Form10(w); }}, {"Form11", [&] { return new Form11(w); }},
        {"Form12", [&] { return new Form12(); }},  {"Form14", [&] { return new Form14(w); }},
    };
    for (const auto& [name, make] : windows) {
        // Each button in a window of its own: a press may close or change it.
        for (size_t i = 0;; ++i) {
            QWidget* d = make();
            d->show();
            Pump();
            std::vector<QPushButton*> buttons;
            for (QPushButton* b : d->findChildren<QPushButton*>())
                if (b->isVisible() && b->isEnabled() && b->focusPolicy() != Qt::NoFocus) buttons.push_back(b);
            if (i >= buttons.size()) {
                delete d;
                break;
            }
            SCOPED_TRACE(std::string(name) + " " + buttons[i]->text().toStdString());
            // Only the press is counted: what a button does (a connect, the exit) stays undone.
            std::vector<int> clicks(buttons.size(), 0);
            for (size_t k = 0; k < buttons.size(); ++k) {
                QObject::disconnect(buttons[k], &QPushButton::clicked, nullptr, nullptr);
                QObject::connect(buttons[k], &QPushButton::clicked, [&clicks, k] { ++clicks[k]; });
            }
            buttons[i]->setFocus();
            QTest::keyClick(buttons[i], Qt::Key_Return);
            std::vector<int> wanted(buttons.size(), 0);
            wanted[i] = 1;
            EXPECT_EQ(clicks, wanted);
            delete d;
            Pump();
        }
    }
}

}  // namespace
}  // namespace zuduze
