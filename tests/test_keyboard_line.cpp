// Typing on an open line to a loopback board: what is echoed at once and what
// the board receives, and when.
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <gtest/gtest.h>

#include "cept/cept.h"
#include "tests/test_connection_fixture.h"

namespace zuduze {
namespace {

class KeyboardLine : public test::ConnTest {
protected:
    TTY& Open() {
        // No greeting: arriving at any moment, it would move the cursor mid-test.
        board.greeting.clear();
        TTY& w = Start();
        OpenLine();
        int16_t mode = 0;
        std::string home = "\x1e";
        w.cept.CeptWrite(mode, home);
        return w;
    }
    void Type(const QString& text) {
        for (QChar c : text) {
            QKeyEvent e(QEvent::KeyPress, c == QLatin1Char('\r') ? Qt::Key_Return : Qt::Key_unknown, {}, QString(c));
            QApplication::sendEvent(tty_.get(), &e);
        }
    }
    void Press(int key, Qt::KeyboardModifiers mods = {}) {
        QKeyEvent e(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(tty_.get(), &e);
    }
    bool BoardGot(const std::string& bytes) {
        return RunUntil([&] { return board.Last() == bytes; }, 2000);
    }
};

TEST_F(KeyboardLine, LineIsEchoedAsTypedAndSentOnEnter) {
    TTY& w = Open();
    Type("ab");
    EXPECT_EQ(w.cept.State().col, 3);
    Press(Qt::Key_Left);
    EXPECT_EQ(w.cept.State().col, 2);  // the arrow moved the cursor at once...
    Settle(50);
    EXPECT_EQ(board.Last(), "");       // ...but nothing left yet
    EXPECT_FALSE(w.Timer5.Enabled());
    Type("\r");
    EXPECT_TRUE(BoardGot("ab\b\r")) << board.Last();
    EXPECT_TRUE(w.Timer5.Enabled());
    EXPECT_TRUE(w.conn.sendBuffer.empty());
}

TEST_F(KeyboardLine, SoftKeyGoesOutBehindTheTypedTextAndCorrectionTakesBack) {
    TTY& w = Open();
    Type("ab");
    QTest::mouseClick(w.softKeys.Label2[5], Qt::LeftButton);  // "Correz."
    EXPECT_EQ(w.cept.Cell(1, 2).code, ' ');
    EXPECT_EQ(w.cept.State().col, 2);
    QTest::mouseClick(w.softKeys.Label2[0], Qt::LeftButton);  // "INDICE"
    EXPECT_TRUE(BoardGot("a\x1b&4\r")) << board.Last();
    EXPECT_EQ(w.cept.State().col, 1);
    EXPECT_TRUE(w.Timer5.Enabled());
}

TEST_F(KeyboardLine, FunctionKeyTextAndNothingWhileTheLineIsNotOpen) {
    TTY& w = Open();
    w.g.functionKeysEnabled = 1;
    w.g.functionKeyTexts[0] = "ciao\r" + std::string(95, ' ');
    // While the line is still being set up nothing is echoed or buffered.
    w.g.STprg = stprg::kFirstScreen;
    Type("xyz\r");
    Press(Qt::Key_F1);
    Press(Qt::Key_Right);
    EXPECT_EQ(w.cept.State().col, 1);
    EXPECT_TRUE(w.conn.sendBuffer.empty());
    w.g.STprg = stprg::kOpen;
    Press(Qt::Key_F1);
    EXPECT_TRUE(BoardGot("ciao\r")) << board.Last();
}

TEST_F(KeyboardLine, EmulationKeyAsksTheBoardOnceUntilItAnswers) {
    TTY& w = Open();
    auto alt = [&](int key) {
        Press(Qt::Key_Alt);
        Press(key, Qt::AltModifier);
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
        QApplication::sendEvent(&w, &up);
    };
    alt(Qt::Key_2);
    EXPECT_TRUE(BoardGot("*#\rAS8\r")) << board.Last();
    EXPECT_EQ(w.g.graphicsSwitchSent, 1);
    const std::string pending = w.g.nextgraf;
    ASSERT_FALSE(pending.empty());
    alt(Qt::Key_1);
    alt(Qt::Key_2);
    Settle(50);
    EXPECT_EQ(board.Last(), "*#\rAS8\r");
    EXPECT_EQ(w.g.nextgraf, pending);
    EXPECT_EQ(w.g.emulation, Emulation::Prestel);
}

}  // namespace
}  // namespace zuduze
