// The main window as screen readers see it, in process: the terminal text and
// cursor, one text event per flush however many blocks came, and the bar labels
// and soft keys as buttons that press.
#include <QAccessible>
#include <QLabel>
#include <gtest/gtest.h>

#include "app/accessible_screen.h"
#include "tests/tty_fixture.h"

namespace zuduze::test {
namespace {

class AccessibleTest : public TtyTest {
protected:
    void SetUp() override {
        TtyTest::SetUp();
        SetAccessibleListening(true);
    }
    void TearDown() override {
        SetAccessibleListening(false);
        TtyTest::TearDown();
    }
    void Write(std::string text) {
        int16_t mode = 0;
        tty_->DecoderWrite(mode, text);
    }
};

TEST_F(AccessibleTest, TerminalTextCursorAndOneEventPerFlush) {
    TTY& w = Make();
    w.Load(false);
    w.g.STprg = stprg::kOpen;
    Pump(200);
    QAccessibleInterface* screen = QAccessible::queryAccessibleInterface(&w);
    ASSERT_TRUE(screen && screen->textInterface());
    EXPECT_EQ(screen->role(), QAccessible::Terminal);

    auto* a = dynamic_cast<AccessibleScreen*>(screen);
    ASSERT_TRUE(a);
    int before = a->TextEvents();
    // Many blocks between two flushes: one event.
    Write("\f\x1bR!\x7f\x1bGmenu\r\n");
    for (const char* part : {"se", "cond ", "row", "\x11"}) Write(part);  // DC1: cursor shown
    Pump(100);
    EXPECT_EQ(a->TextEvents() - before, 1);
    const QString text = screen->textInterface()->text(0, -1);
    EXPECT_TRUE(text.startsWith(QStringLiteral(" \U0001FB00\u2588 menu\nsecond row\n\n"))) << text.toStdString();
    EXPECT_EQ(text.count(QLatin1Char('\n')), 24);
    // The cursor stands after "row", on the second line.
    EXPECT_EQ(screen->textInterface()->cursorPosition(), text.indexOf(QStringLiteral("second row")) + 10);

    before = a->TextEvents();
    Pump(100);
    EXPECT_EQ(a->TextEvents(), before) << "no change, no event";
}

TEST_F(AccessibleTest, BarLabelsAndSoftKeysAreButtons) {
    TTY& w = Make();
    w.Load(false);
    Pump(100);
    struct Case {
        QLabel* label;
        const char* name;
    } cases[] = {{w.topBar.command1, "Esci"}, {w.topBar.Command2, "Conn"}, {w.topBar.command6, "?"}, {w.softKeys.Label2[0], "INDICE"}, {w.softKeys.Label2[7], "INVIO"}};
    for (const Case& c : cases) {
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(c.label);
        ASSERT_TRUE(i) << c.name;
        EXPECT_EQ(i->role(), QAccessible::Button) << c.name;
        EXPECT_EQ(i->text(QAccessible::Name).toStdString(), c.name);
        ASSERT_TRUE(i->actionInterface()) << c.name;
    }
    EXPECT_NE(QAccessible::queryAccessibleInterface(w.softKeys.Label2[8])->role(), QAccessible::Button) << "the blank filler";
    // Pressing "?" opens the help page as a click does.
    QAccessible::queryAccessibleInterface(w.topBar.command6)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    Pump(50);
    ASSERT_FALSE(dialogsSeen.empty());
    EXPECT_EQ(dialogsSeen.back(), "zuduze::Form11");
}

}  // namespace
}  // namespace zuduze::test
