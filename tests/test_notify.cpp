// Status line messages, the blinking icon, and restoring or raising the
// window for received blocks and private messages.
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QWindow>
#include <vector>
#include <gtest/gtest.h>

#include "tests/tty_fixture.h"
#include "tests/window_manager.h"

namespace zuduze {
namespace {

constexpr QRgb kYellow = 0xFFFF00;
constexpr QRgb kLightGrey = 0xC0C0C0;

class NotifyTest : public test::TtyTest {
protected:
    TTY& Start() {
        TTY& w = Make();
        w.Load(false);
        Pump(20);
        w.notify.bringToFront = [this] { ++raised; };
        return w;
    }
    bool IconIs(const char* resource) const {
        const QImage want = QIcon(QString::fromLatin1(resource)).pixmap(32, 32).toImage();
        return tty_->windowIcon().pixmap(32, 32).toImage() == want;
    }
    int raised = 0;
};

TEST_F(NotifyTest, TwoMessagesReturnToTheLineFromBeforeTheFirst) {
    TTY& w = Start();
    SetLabelBackground(w.statusLine.Label1, 0x00FF00);
    w.statusLine.Label1->setText(QStringLiteral("prima"));
    w.notify.ShowStatus("uno");
    w.notify.ShowStatus("Gi\xe1 al minimo");
    EXPECT_EQ(w.statusLine.Label1->text(), QString::fromLatin1("Gi\xe1 al minimo"));
    EXPECT_EQ(w.statusLine.Label1->text().at(2).unicode(), 0xE1);
    EXPECT_EQ(LabelBackground(w.statusLine.Label1), kYellow);
    EXPECT_TRUE(w.Timer8.Enabled());
    EXPECT_EQ(w.statusLine.saved, "&H00FF00|prima");
    w.Timer8.Tick();
    EXPECT_EQ(w.statusLine.Label1->text(), QStringLiteral("prima"));
    EXPECT_EQ(LabelBackground(w.statusLine.Label1), 0x00FF00u);
    EXPECT_TRUE(w.statusLine.saved.empty());
    EXPECT_FALSE(w.Timer8.Enabled());
    // The text colour set beside the background survives.
    EXPECT_TRUE(w.statusLine.Label1->styleSheet().contains(QStringLiteral("color: rgb(0,0,0)")));

    // A tick with nothing saved leaves the line alone.
    w.Timer8.Tick();
    EXPECT_EQ(w.statusLine.Label1->text(), QStringLiteral("prima"));
    EXPECT_EQ(LabelBackground(w.statusLine.Label1), 0x00FF00u);
}

TEST_F(NotifyTest, SavedStateFormsThatTheTickReads) {
    TTY& w = Start();
    struct Case {
        std::string saved;
        QRgb colour;
        QString text;
    } cases[] = {
        {"&HC0C0C0|", kLightGrey, ""},             // what a screen rebuild leaves
        {"&HFF0000| Cambio grafica in corso", 0xFF0000, " Cambio grafica in corso"},
        {"65280|a|b", 0x00FF00, "a|b"},           // decimal, and a "|" in the text
        {"rosso|x", kLightGrey, "x"},             // unreadable colour: the usual grey
        {"&H1FFFFFF|y", kLightGrey, "y"},
    };
    for (const Case& c : cases) {
        w.statusLine.saved = c.saved;
        w.Timer8.SetEnabled(true);
        w.Timer8.Tick();
        EXPECT_EQ(LabelBackground(w.statusLine.Label1), c.colour) << c.saved;
        EXPECT_EQ(w.statusLine.Label1->text(), c.text) << c.saved;
        EXPECT_FALSE(w.Timer8.Enabled());
    }
    EXPECT_EQ(SavedColourText(0x123456), "&H123456");
    EXPECT_EQ(ParseSavedColour(SavedColourText(0xABCDEF)), 0xABCDEFu);
}

TEST_F(NotifyTest, IconBlinksOnlyWhileMinimised) {
    TTY& w = Start();
    w.g.iconPhase = 2;
    w.notify.Command5Click();
    EXPECT_EQ(w.g.iconPhase, 1);
    EXPECT_TRUE(IconIs(":/icons/icon_panel.png"));
    ASSERT_TRUE(w.IsMinimized());

    // restoreMode 0: a received block starts the blinking, once per tick.
    w.g.restoreMode = 0;
    w.notify.NotificationStep("x");
    EXPECT_TRUE(w.Timer4.Enabled());
    EXPECT_TRUE(w.IsMinimized());
    w.Timer4.Tick();
    EXPECT_EQ(w.g.iconPhase, 2);
    EXPECT_TRUE(IconIs(":/icons/icon_panel_yellow.png"));
    w.Timer4.Tick();
    EXPECT_EQ(w.g.iconPhase, 1);
    EXPECT_TRUE(IconIs(":/icons/icon_panel.png"));
    w.Timer4.Tick();
    // Restored: the next tick stops it, the next repaint shows the normal icon.
    w.showNormal();
    w.Timer4.Tick();
    EXPECT_FALSE(w.Timer4.Enabled());
    EXPECT_EQ(w.g.iconPhase, 2);
    w.Repaint();
    EXPECT_EQ(w.g.iconPhase, 1);
    EXPECT_TRUE(IconIs(":/icons/icon_panel.png"));
}

// One case: how the window stands, the options, the blocks received, and
// whether it ends restored or raised.
struct StepCase {
    const char* name;
    bool minimised;
    int16_t restoreMode, frontMode, emulation;
    std::vector<std::string> blocks;
    bool restored;
    int raised;
};

TEST_F(NotifyTest, RestoreAndFrontModesAndThePrivateMessageScan) {
    TTY& w = Start();
    const std::string rsvt = "\x1e\x0b";
    const std::string vt24 = "\x1b[24;1H";
    const StepCase cases[] = {
        {"minimised, restore on any block", true, 1, 0, 0, {"abc"}, true, 0},
        {"minimised, no restore", true, 0, 1, 0, {"abc"}, false, 0},
        {"minimised, private: Prestel tag", true, 2, 0, 0, {"x" + rsvt + "Prem. messaggio"}, true, 0},
        {"minimised, private: other text", true, 2, 0, 0, {"x" + rsvt + "Buongiorno"}, false, 0},
        {"minimised, private option is the front one", true, 0, 2, 0, {rsvt + "Prem. messaggio"}, false, 0},
        {"behind, front on any block", false, 0, 1, 0, {"a", "b"}, false, 2},
        {"behind, front off", false, 2, 0, 0, {rsvt + "Prem"}, false, 0},
        {"behind, private: VT100 tag", false, 0, 2, 1, {"abc" + vt24 + "IRC: ciao"}, false, 1},
        {"behind, private: marker split between blocks", false, 0, 2, 1, {"abc\x1b[24", ";1HIRC: ciao"}, false, 1},
        {"behind, private: tag in the next block after a whole marker", false, 0, 2, 1, {"abc" + vt24, "IRC: ciao"},
         false, 0},
        {"behind, private: Prestel tag still to come", false, 0, 2, 0, {rsvt + "Pre", "s: x"}, false, 1},
        {"behind, private: second marker carries the tag", false, 0, 2, 0, {rsvt + "ciao " + rsvt + "Tape"}, false, 1},
        {"behind, private: tag not right after the marker", false, 0, 2, 0, {rsvt + " Druc"}, false, 0},
        {"behind, private: Prestel marker in VT100", false, 0, 2, 1, {rsvt + "Prem"}, false, 0},
        {"behind, private: each tag once", false, 0, 2, 0,
         {rsvt + "Prem", rsvt + "Tape", rsvt + "Pres", rsvt + "Druc", rsvt + "IRC:"}, false, 5},
    };
    for (const StepCase& c : cases) {
        raised = 0;
        w.conn.scanBuffer.clear();
        w.Timer4.SetEnabled(false);
        w.g.iconPhase = 2;
        w.g.restoreMode = c.restoreMode;
        w.g.frontMode = c.frontMode;
        w.g.emulation = EmulationFromStored(c.emulation);
        if (c.minimised)
            w.showMinimized();
        else
            w.showNormal();
        ASSERT_EQ(w.IsMinimized(), c.minimised) << c.name;
        for (const std::string& b : c.blocks) w.notify.NotificationStep(b);
        EXPECT_EQ(c.minimised && !w.IsMinimized(), c.restored) << c.name;
        EXPECT_EQ(raised, c.raised) << c.name;
        if (c.restored && c.restoreMode == 1) {
            EXPECT_EQ(w.g.iconPhase, 1) << c.name;
        }
        EXPECT_EQ(w.Timer4.Enabled(), c.minimised && c.restoreMode == 0) << c.name;
    }
}

TEST_F(NotifyTest, ScanBufferStaysSmallWithoutMarkers) {
    TTY& w = Start();
    w.g.frontMode = 2;
    for (int16_t emu : {0, 1}) {
        w.g.emulation = EmulationFromStored(emu);
        w.conn.scanBuffer.clear();
        for (int i = 0; i < 100; ++i) w.notify.NotificationStep(std::string(1000, 'x'));
        EXPECT_EQ(w.conn.scanBuffer.size(), emu == 0 ? 1u : 6u);
        // Markers without tags leave nothing behind either.
        w.notify.NotificationStep(std::string(50, '\x1e') + "\x0b" + "\x1b[24;1H\x1b[24;1H" + "\x1e\x0b");
        EXPECT_LE(w.conn.scanBuffer.size(), 6u);
    }
    EXPECT_EQ(raised, 0);
}

// The offscreen platform only pretends to minimise. This case runs itself
// again on a virtual X display with a window manager, where it is real.
void RealWindowChecks(TTY& w, int& raisedCount) {
    // The display and its manager answer late on a loaded machine.
    constexpr int kServerMs = 20000;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, kServerMs));
    auto minimise = [&] {
        w.showMinimized();
        return QTest::qWaitFor([&] { return !w.windowHandle()->isExposed(); }, kServerMs);
    };
    w.notify.restoreWindow = [&w] {
        w.showNormal();
        w.activateWindow();
    };

    // The icon as the display server holds it (what a taskbar shows).
    auto serverIcon = [&w] {
        QProcess xprop;
        // As numbers: the default form draws it in characters that hide the colours.
        xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(w.winId()), QStringLiteral("-f"),
                                              QStringLiteral("_NET_WM_ICON"), QStringLiteral("32c"),
                                              QStringLiteral("_NET_WM_ICON")});
        xprop.waitForFinished(3000);
        return xprop.readAllStandardOutput();
    };
    const bool haveXprop = !QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty();

    // restoreMode 0: still an icon, and blinking.
    w.g.restoreMode = 0;
    // Painted, the window shows the panel icon; minimised, it still does.
    const QByteArray panel = haveXprop ? serverIcon() : QByteArray();
    ASSERT_TRUE(minimise()) << "the window manager did not iconify the window";
    if (haveXprop) {
        EXPECT_TRUE(panel.contains("= 32, 32, ")) << panel.left(200).toStdString();
        EXPECT_EQ(serverIcon(), panel);
        // Timer4 on its own: the icon the display holds alternates about every second.
        w.notify.NotificationStep("x");
        std::vector<QByteArray> runs{serverIcon()};
        for (int i = 0; i < 2; ++i) {
            QByteArray now;
            const bool changed = QTest::qWaitFor([&] {
                now = serverIcon();
                return now != runs.back();
            }, kServerMs);
            if (!changed) break;
            runs.push_back(now);
        }
        EXPECT_EQ(runs.size(), 3u) << "the icon did not alternate on the display";
        for (size_t i = 0; i < runs.size(); ++i)
            EXPECT_EQ(runs[i] == panel, runs[0] == panel ? i % 2 == 0 : i % 2 == 1) << "two icons, taking turns";
        w.Timer4.SetEnabled(false);
        if (w.g.iconPhase != 1) w.notify.ShowIcon(1);
    }
    w.notify.NotificationStep("x");
    EXPECT_TRUE(w.Timer4.Enabled());
    w.Timer4.Tick();
    EXPECT_EQ(w.g.iconPhase, 2);
    QTest::qWait(300);
    EXPECT_FALSE(w.windowHandle()->isExposed());
    // restoreMode 1: any block brings it back.
    w.g.restoreMode = 1;
    w.notify.NotificationStep("x");
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.windowHandle()->isExposed(); }, kServerMs));
    EXPECT_EQ(w.g.iconPhase, 1);
    // restoreMode 2: only a private message does.
    w.g.restoreMode = 2;
    w.g.emulation = Emulation::Prestel;
    ASSERT_TRUE(minimise());
    w.notify.NotificationStep("\x1e\x0b" "Buongiorno");
    QTest::qWait(300);
    EXPECT_FALSE(w.windowHandle()->isExposed());
    w.notify.NotificationStep("\x1e\x0b" "Prem. messaggio");
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.windowHandle()->isExposed(); }, kServerMs));

    // Behind another window: frontMode 1 raises it for any block, 2 for a private message.
    w.notify.bringToFront = [&] {
        ++raisedCount;
        w.raise();
        w.activateWindow();
    };
    QWidget other;
    other.setGeometry(w.frameGeometry().adjusted(-20, -20, 20, 20));
    for (int16_t front : {1, 2}) {
        other.show();
        other.raise();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        w.g.frontMode = front;
        w.g.emulation = Emulation::Vt100;
        w.notify.NotificationStep(front == 1 ? "x" : "\x1b[24;1HIRC: ciao");
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w)) << "frontMode " << front;
    }
    EXPECT_EQ(raisedCount, 2);
}

TEST_F(NotifyTest, RealWindowUnderAWindowManager) {
    if (test::RanUnderWindowManager()) return;
    TTY& w = Make();
    w.Load(false);
    RealWindowChecks(w, raised);
}

}  // namespace
}  // namespace zuduze
