// Key handlers of the main window: what typed keys, the function keys, the
// Alt hot keys and the soft keys do, with key events sent to the window.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

#include "vt100/vt100.h"
#include "cept/cept.h"
#include "app/keymap.h"
#include "dialogs/controls.h"
#include "dialogs/form13.h"
#include "store/memo.h"
#include "tests/tty_fixture.h"
#include "core/old_runtime.h"

namespace zuduze {
namespace {

using Command = Keyboard::Command;

constexpr QRgb kPressed = 0x808080;
constexpr QRgb kNormal = 0xC0C0C0;

class KeyboardTest : public test::TtyTest {
protected:
    TTY& Start() {
        TTY& w = Make();
        w.Load(false);
        Pump(20);
        w.keys.sendBuffered = [this](const std::string& s) { buffered.push_back(s); };
        w.keys.sendAtOnce = [this](const std::string& s) {
            atOnce.push_back(s);
            return sendOk;
        };
        w.keys.forcedDisconnect = [this] { ++forced; };
        w.keys.beep = [this] { ++beeps; };
        w.keys.command = [this](Command c) { commands.push_back(c); };
        return w;
    }
    void Key(QEvent::Type type, int key, Qt::KeyboardModifiers mods = {}, const QString& text = {}) {
        QKeyEvent e(type, key, mods, text);
        QApplication::sendEvent(tty_.get(), &e);
    }
    void Tap(int key, Qt::KeyboardModifiers mods = {}, const QString& text = {}) {
        Key(QEvent::KeyPress, key, mods, text);
        Key(QEvent::KeyRelease, key, mods, text);
    }
    // Alt down, the key with Alt (and extra modifiers), then everything up.
    void AltKey(int key, Qt::KeyboardModifiers extra = {}) {
        Key(QEvent::KeyPress, Qt::Key_Alt);
        if (extra & Qt::ShiftModifier) Key(QEvent::KeyPress, Qt::Key_Shift, Qt::AltModifier);
        Tap(key, Qt::AltModifier | extra);
        if (extra & Qt::ShiftModifier) Key(QEvent::KeyRelease, Qt::Key_Shift, Qt::AltModifier | Qt::ShiftModifier);
        Key(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
    }
    QString Status() const { return tty_->statusLine.Label1->text(); }
    std::vector<QRgb> BarColours() const {
        std::vector<QRgb> v;
        for (QLabel* l : {tty_->topBar.command1, tty_->topBar.Command2, tty_->topBar.Command3, tty_->topBar.Command4, tty_->topBar.command5,
                          tty_->topBar.command6})
            v.push_back(LabelBackground(l));
        return v;
    }
    std::string MemoFile() const {
        QFile f(QString::fromStdString(Dir() + "/zuduze.mem"));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return f.readAll().toStdString();
    }

    std::vector<std::string> buffered, atOnce;
    std::vector<Command> commands;
    int forced = 0, beeps = 0;
    bool sendOk = true;
};

TEST_F(KeyboardTest, TypedKeysAndCursorKeysGoToTheBufferedSend) {
    TTY& w = Start();
    w.g.functionKeysEnabled = 1;
    w.g.functionKeyTexts[2] = "ciao\x1b[A\r" + std::string(92, ' ');
    w.g.functionKeyTexts[11] = std::string(100, 'x');
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        QString text;
        int16_t emulation;
        std::vector<std::string> sent;
    } cases[] = {
        {Qt::Key_A, {}, "a", 0, {"a"}},
        {Qt::Key_Return, {}, "\r", 0, {"\r"}},
        {Qt::Key_Backspace, {}, "\b", 0, {"\b"}},
        {Qt::Key_Escape, {}, "\x1b", 1, {"\x1b"}},
        {Qt::Key_C, Qt::ControlModifier, "\x03", 0, {"\x03"}},
        {Qt::Key_Egrave, {}, QString(QChar(0xE8)), 0, {"\xe8"}},
        {Qt::Key_Left, {}, "", 0, {"\b"}},
        {Qt::Key_Up, {}, "", 0, {"\x0b"}},
        {Qt::Key_Right, {}, "", 1, {"\t"}},
        {Qt::Key_Down, {}, "", 0, {"\n"}},
        {Qt::Key_Down, {}, "", 1, {"\f"}},
        {Qt::Key_F3, {}, "", 0, {"ciao\x1b[A\r"}},     // without the filling blanks
        {Qt::Key_F12, {}, "", 0, {std::string(100, 'x')}},
        {Qt::Key_F5, {}, "", 0, {}},                      // an empty key sends nothing
        {Qt::Key_Shift, {}, "", 0, {}},
        {Qt::Key_Delete, {}, "\x7f", 0, {}},
        {Qt::Key_unknown, {}, QString(QChar(0x0416)), 0, {}},
    };
    for (const Case& c : cases) {
        buffered.clear();
        w.g.STprg = stprg::kOpen;
        w.g.emulation = EmulationFromStored(c.emulation);
        Tap(c.key, c.mods, c.text);
        EXPECT_EQ(buffered, c.sent) << std::hex << c.key;
        // Nothing at all while not connected, in any other state.
        for (int16_t st : {0, 1, 3, 4, 5}) {
            buffered.clear();
            w.g.STprg = st;
            Tap(c.key, c.mods, c.text);
            EXPECT_TRUE(buffered.empty()) << std::hex << c.key << " STprg " << st;
        }
    }
    EXPECT_TRUE(atOnce.empty());
    EXPECT_EQ(beeps, 0);
}

TEST_F(KeyboardTest, FunctionKeysDisabledOrIdleDoNothing) {
    TTY& w = Start();
    w.g.functionKeyTexts[2] = "abc";
    for (auto [enabled, st] : {std::pair<int16_t, int16_t>{0, 2}, {1, 0}, {1, 4}}) {
        w.g.functionKeysEnabled = enabled;
        w.g.STprg = st;
        Tap(Qt::Key_F3);
    }
    EXPECT_TRUE(buffered.empty());
    // Alt does not change a function key, and the Alt stays armed for the next key.
    w.g.functionKeysEnabled = 1;
    w.g.STprg = stprg::kOpen;
    Key(QEvent::KeyPress, Qt::Key_Alt);
    Tap(Qt::Key_F3, Qt::AltModifier);
    EXPECT_EQ(buffered, (std::vector<std::string>{"abc"}));
    EXPECT_EQ(w.g.altHeld, 1);
    Tap(Qt::Key_O, Qt::AltModifier);
    EXPECT_EQ(commands, (std::vector<Command>{Command::Options}));
}

TEST_F(KeyboardTest, HotKeyTable) {
    TTY& w = Start();
    const char* const conn = "&Conn";
    const char* const disc = "&Disc";
    const char* const stop = "&Stop";
    const std::string none;
    struct Case {
        int key;
        Qt::KeyboardModifiers extra;
        int16_t stprg;
        const char* caption;
        std::vector<Command> commands;
        std::string status;  // ANSI bytes, empty for none
        int beeps;
    } cases[] = {
        {Qt::Key_Slash, {}, 0, conn, {Command::Help}, none, 0},
        {Qt::Key_Question, Qt::ShiftModifier, 2, disc, {Command::Help}, none, 0},
        {Qt::Key_A, {}, 0, conn, {Command::Notice}, none, 0},
        {Qt::Key_C, {}, 0, conn, {Command::Connect}, none, 0},
        {Qt::Key_C, {}, 2, disc, {}, none, 0},
        {Qt::Key_C, {}, 1, stop, {}, none, 0},
        {Qt::Key_D, {}, 2, disc, {Command::ConfirmDisconnect}, none, 0},
        {Qt::Key_D, {}, 0, conn, {}, none, 0},
        {Qt::Key_D, {}, 1, stop, {}, none, 0},
        {Qt::Key_S, {}, 1, stop, {Command::ConfirmDisconnect}, none, 0},
        {Qt::Key_S, {}, 2, disc, {}, none, 0},
        {Qt::Key_E, {}, 2, disc, {Command::Exit}, none, 0},
        {Qt::Key_K, {}, 0, conn, {Command::FunctionKeys}, none, 0},
        {Qt::Key_M, {}, 0, conn, {Command::Memo}, none, 0},
        {Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier, 0, conn, {Command::Memo}, none, 0},
        {Qt::Key_O, {}, 4, stop, {Command::Options}, none, 0},
        {Qt::Key_T, {}, 2, disc, {Command::SendText}, none, 0},
        {Qt::Key_T, {}, 0, conn, {}, "NON CONNESSO", 0},
        {Qt::Key_T, {}, 4, stop, {}, "NON CONNESSO", 0},
        {Qt::Key_Q, {}, 0, conn, {}, none, 1},
        {Qt::Key_3, {}, 2, disc, {}, none, 1},
        {Qt::Key_Z, {}, 2, disc, {}, none, 1},
        {Qt::Key_Control, {}, 0, conn, {}, none, 1},
        {Qt::Key_Minus, {}, 0, conn, {}, none, 1},  // the minus of the main block is no size key
        {Qt::Key_1, Qt::KeypadModifier, 0, conn, {}, none, 1},
    };
    for (const Case& c : cases) {
        commands.clear();
        beeps = 0;
        w.statusLine.saved.clear();
        w.statusLine.Label1->clear();
        w.g.STprg = c.stprg;
        w.topBar.Command2->setText(AccessKeyRichText(QString::fromLatin1(c.caption)));
        AltKey(c.key, c.extra);
        const std::string what = QKeySequence(c.key).toString().toStdString() + " in state " + std::to_string(c.stprg);
        EXPECT_EQ(commands, c.commands) << what;
        EXPECT_EQ(Status(), QString::fromLatin1(c.status)) << what;
        EXPECT_EQ(beeps, c.beeps) << what;
        EXPECT_EQ(w.g.altHeld, 0) << what;
        EXPECT_TRUE(buffered.empty() && atOnce.empty()) << what;
    }
}

TEST_F(KeyboardTest, SwitchesBySoundAndFrontKeysWithTheirTexts) {
    TTY& w = Start();
    struct Case {
        int key;
        int16_t front, sound;  // before
        int16_t frontAfter, soundAfter;
        const char* status;
    } cases[] = {
        {Qt::Key_P, 1, 0, 0, 0, "Primo piano disattivo"},
        {Qt::Key_P, 0, 0, 2, 0, "Primo piano attivo"},
        {Qt::Key_P, 2, 0, 0, 0, "Primo piano disattivo"},
        {Qt::Key_V, 0, 0, 0, 1, "Suono attivo"},
        {Qt::Key_V, 0, 1, 0, 0, "Suono disattivo"},
        {Qt::Key_V, 0, 7, 0, 0, "Suono disattivo"},
    };
    for (const Case& c : cases) {
        w.g.frontMode = c.front;
        w.g.soundOn = c.sound;
        AltKey(c.key);
        EXPECT_EQ(w.g.frontMode, c.frontAfter) << c.status;
        EXPECT_EQ(w.g.soundOn, c.soundAfter) << c.status;
        EXPECT_EQ(Status(), QString::fromLatin1(c.status));
    }
    // Alt+P twice from "on any character": off, then on for private messages.
    w.g.frontMode = 1;
    AltKey(Qt::Key_P);
    EXPECT_EQ(Status(), QStringLiteral("Primo piano disattivo"));
    AltKey(Qt::Key_P);
    EXPECT_EQ(Status(), QStringLiteral("Primo piano attivo"));
    EXPECT_EQ(w.g.frontMode, 2);
}

TEST_F(KeyboardTest, AltArmsTheBarUntilReleasedAnotherKeyOrADialog) {
    TTY& w = Start();
    const std::vector<QRgb> pressed(6, kPressed), normal(6, kNormal);
    EXPECT_EQ(BarColours(), normal);
    Key(QEvent::KeyPress, Qt::Key_Alt);
    EXPECT_EQ(w.g.altHeld, 1);
    EXPECT_EQ(BarColours(), pressed);
    Key(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier, {});  // held: repeats change nothing
    Key(QEvent::KeyPress, Qt::Key_Shift, Qt::AltModifier);
    Key(QEvent::KeyRelease, Qt::Key_Shift, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(w.g.altHeld, 1);
    // A repeat's release is not the key coming up.
    QKeyEvent repeat(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier, QString(), true);
    QApplication::sendEvent(&w, &repeat);
    EXPECT_EQ(w.g.altHeld, 1);
    Key(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
    EXPECT_EQ(w.g.altHeld, 0);
    EXPECT_EQ(BarColours(), normal);

    // A dialog centring itself cancels it.
    Key(QEvent::KeyPress, Qt::Key_Alt);
    QDialog d;
    w.CenterOverMain(&d);
    EXPECT_EQ(w.g.altHeld, 0);
    EXPECT_EQ(BarColours(), normal);
    // So does losing the activation (the Alt key-up then goes elsewhere).
    Key(QEvent::KeyPress, Qt::Key_Alt);
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&w, &deactivate);
    EXPECT_EQ(w.g.altHeld, 0);
    EXPECT_EQ(BarColours(), normal);
    // And a key that arrives without Alt is typed, not taken as a command.
    Key(QEvent::KeyPress, Qt::Key_Alt);
    w.g.STprg = stprg::kOpen;
    Tap(Qt::Key_E, {}, "e");
    EXPECT_TRUE(commands.empty());
    EXPECT_EQ(buffered, (std::vector<std::string>{"e"}));
    EXPECT_EQ(BarColours(), normal);
    // AltGr is not Alt: its characters are typed without a beep.
    buffered.clear();
    Key(QEvent::KeyPress, Qt::Key_AltGr);
    EXPECT_EQ(w.g.altHeld, 0);
    Tap(Qt::Key_At, {}, "@");
    Key(QEvent::KeyRelease, Qt::Key_AltGr);
    EXPECT_EQ(buffered, (std::vector<std::string>{"@"}));
    EXPECT_EQ(beeps, 0);
}

TEST_F(KeyboardTest, AltCThenDStillHeldOnlyConnects) {
    TTY& w = Start();
    // The connect makes D's condition true at once; D must still be no hot key.
    w.keys.command = [&](Command c) {
        commands.push_back(c);
        w.g.STprg = stprg::kOpen;
        w.topBar.Command2->setText(AccessKeyRichText(QStringLiteral("&Disc")));
    };
    Key(QEvent::KeyPress, Qt::Key_Alt);
    Tap(Qt::Key_C, Qt::AltModifier);
    Tap(Qt::Key_D, Qt::AltModifier);
    Key(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
    EXPECT_EQ(commands, (std::vector<Command>{Command::Connect}));
    EXPECT_EQ(beeps, 0);
    EXPECT_TRUE(buffered.empty());
}

TEST_F(KeyboardTest, AltIMinimisesAltHomeTogglesTheDebugWindow) {
    TTY& w = Start();
    AltKey(Qt::Key_Home);  // no debug switch at start
    EXPECT_EQ(w.g.debugMode, 0);
    EXPECT_EQ(w.DebugWindow(), nullptr);
    w.g.debugMode = -1;
    AltKey(Qt::Key_Home);
    EXPECT_EQ(w.g.debugMode, 1);
    ASSERT_NE(w.DebugWindow(), nullptr);
    EXPECT_TRUE(w.DebugWindow()->isVisible());
    AltKey(Qt::Key_Home);
    EXPECT_EQ(w.g.debugMode, -1);
    EXPECT_FALSE(w.DebugWindow()->isVisible());

    AltKey(Qt::Key_I);
    EXPECT_TRUE(w.IsMinimized());
    EXPECT_EQ(beeps, 0);
}

TEST_F(KeyboardTest, AltF4ClosesThroughTheUnloadPath) {
    TTY& w = Start();
    w.g.functionKeysEnabled = 1;
    w.g.functionKeyTexts[3] = "F4 text";
    w.g.STprg = stprg::kLookup;  // a lookup: the close asks first
    answer = [](QDialog& d) { d.reject(); };
    AltKey(Qt::Key_F4);
    EXPECT_EQ(dialogsSeen, (std::vector<std::string>{"zuduze::Form9"}));
    EXPECT_EQ(exitCode, -1);
    w.g.STprg = stprg::kOpen;
    AltKey(Qt::Key_F4);
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(buffered.empty());  // the key closes, it does not send its text
    EXPECT_EQ(w.g.altHeld, 0);
}

TEST_F(KeyboardTest, EmulationKeys) {
    TTY& w = Start();
    ASSERT_EQ(w.g.emulation, Emulation::Prestel);
    AltKey(Qt::Key_1);
    EXPECT_EQ(Status(), QString::fromLatin1("gi\xe1 in Prestel"));
    AltKey(Qt::Key_2);
    ASSERT_EQ(w.g.nextgraf.size() >= 3, true);
    EXPECT_EQ(w.g.nextgraf[2], '1');
    Pump(20);  // the repaint applies it
    EXPECT_EQ(w.g.emulation, Emulation::Vt100);
    EXPECT_TRUE(w.g.nextgraf.empty());
    AltKey(Qt::Key_2);
    EXPECT_EQ(Status(), QString::fromLatin1("gi\xe1 in VT100"));

    // With a change pending, both keys do nothing.
    w.statusLine.Label1->clear();
    w.statusLine.saved.clear();
    w.g.nextgraf = "00040";
    AltKey(Qt::Key_2);
    AltKey(Qt::Key_1);
    EXPECT_EQ(w.g.nextgraf, "00040");
    EXPECT_TRUE(Status().isEmpty());
    EXPECT_EQ(beeps, 0);

}

TEST_F(KeyboardTest, SizeKeysToggleBetweenTheBoundsWhenIdleOrConnected) {
    TTY& w = Start();
    ASSERT_NE(SingleText(w.g.minFontSize), SingleText(w.g.maxFontSize)) << "the screen allows one size only";
    ASSERT_EQ(SingleText(w.WindowFontSize()), SingleText(w.g.maxFontSize));
    AltKey(Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(Status(), QString::fromLatin1("Gi\xe1 al massimo"));
    AltKey(Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(w.g.fontSize, w.g.minFontSize);
    Pump(20);
    EXPECT_EQ(SingleText(w.WindowFontSize()), SingleText(w.g.minFontSize));
    w.g.STprg = stprg::kOpen;
    AltKey(Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(Status(), QString::fromLatin1("Gi\xe1 al minimo"));

    // While a connection is being made neither key does anything.
    for (int16_t st : {1, 3, 4, 5}) {
        w.g.STprg = st;
        w.statusLine.Label1->clear();
        w.statusLine.saved.clear();
        AltKey(Qt::Key_Plus, Qt::KeypadModifier);
        AltKey(Qt::Key_Minus, Qt::KeypadModifier);
        Pump(5);
        EXPECT_EQ(w.g.fontSize, w.g.minFontSize) << st;
        EXPECT_TRUE(Status().isEmpty()) << st;
    }
    EXPECT_EQ(beeps, 0);
    w.g.STprg = stprg::kIdle;
    AltKey(Qt::Key_Plus, Qt::KeypadModifier);
    Pump(20);
    EXPECT_EQ(SingleText(w.WindowFontSize()), SingleText(w.g.maxFontSize));
}

TEST_F(KeyboardTest, AltShiftMStoresThePageAltMOpensTheMemo) {
    TTY& w = Start();
    w.g.emulation = Emulation::Vt100;
    w.vt.VtReset();  // a blank VT100 screen
    AltKey(Qt::Key_M, Qt::ShiftModifier);
    EXPECT_EQ(Status(), QString::fromLatin1(kMemoStoredStatus));
    AltKey(Qt::Key_M, Qt::ShiftModifier);
    EXPECT_TRUE(commands.empty());
    const std::string record = "\r--== \\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d ==--\r\r{25}\r\n";
    const QRegularExpression twoRecords(QString::fromStdString("^" + record + record + "$"));
    EXPECT_TRUE(twoRecords.match(QString::fromLatin1(MemoFile())).hasMatch());

    AltKey(Qt::Key_M);
    EXPECT_EQ(commands, (std::vector<Command>{Command::Memo}));

    // The CEPT page: lines of at most 40 characters.
    QFile::remove(QString::fromStdString(Dir() + "/zuduze.mem"));
    w.g.emulation = Emulation::Prestel;
    AltKey(Qt::Key_M, Qt::ShiftModifier);
    const QStringList lines = QString::fromLatin1(MemoFile()).split(QLatin1Char('\r'));
    ASSERT_EQ(lines.size(), 1 + 1 + 25 + 1 + 1);
    int nonEmpty = 0;
    for (const QString& l : lines) {
        EXPECT_LE(l.size(), 40);
        nonEmpty += l.trimmed().isEmpty() ? 0 : 1;
    }
    EXPECT_GT(nonEmpty, 2);  // the header and some of the welcome page
}

TEST_F(KeyboardTest, MemoThatCannotBeWrittenGivesAMessage) {
    TTY& w = Start();
    ASSERT_TRUE(QDir(QString::fromStdString(Dir())).mkdir(QStringLiteral("zuduze.mem")));
    w.keys.CaptureMemo();
    EXPECT_EQ(Status(), QString::fromLatin1(kMemoFailedStatus));
    EXPECT_NE(Status(), QString::fromLatin1(kMemoStoredStatus));
}

TEST_F(KeyboardTest, SoftKeysSendTheirCodesBehindTheBufferAndEchoACr) {
    TTY& w = Start();
    const std::string codes[8] = {"\x1b&4\r", "\x1b$4\r", "\x1b\"4\r", "\x1b(4\r", "\x1b/4\r", "", "*00\r", "\r"};
    for (int i : {0, 1, 2, 3, 4, 6, 7}) {
        atOnce.clear();
        w.g.STprg = stprg::kOpen;
        w.Timer5.SetEnabled(false);
        int16_t mode = 0;
        std::string text = "\x1e" "ab";  // home, two letters: the cursor at column 3
        w.cept.CeptWrite(mode, text);
        bool enabledDuring = true;
        w.keys.sendAtOnce = [&](const std::string& s) {
            atOnce.push_back(s);
            enabledDuring = w.softKeys.Label2[static_cast<size_t>(i)]->isEnabled();
            return true;
        };
        QTest::mouseClick(w.softKeys.Label2[static_cast<size_t>(i)], Qt::LeftButton);
        EXPECT_EQ(atOnce, (std::vector<std::string>{codes[i]})) << i;
        EXPECT_FALSE(enabledDuring) << i;
        EXPECT_TRUE(w.softKeys.Label2[static_cast<size_t>(i)]->isEnabled()) << i;
        EXPECT_TRUE(w.Timer5.Enabled()) << i;
        EXPECT_EQ(w.cept.State().col, 1) << i;  // the echo was one CR
        EXPECT_EQ(w.cept.State().row, 1) << i;
    }
    // Not connected, or the ninth filler: nothing at all.
    atOnce.clear();
    w.Timer5.SetEnabled(false);
    for (auto [st, i] : {std::pair<int16_t, int>{0, 0}, {4, 7}, {1, 6}, {2, 8}, {2, -1}, {2, 9}}) {
        w.g.STprg = st;
        w.keys.SoftKeyClick(i);
    }
    EXPECT_TRUE(atOnce.empty());
    EXPECT_FALSE(w.Timer5.Enabled());
    EXPECT_EQ(forced, 0);
}

TEST_F(KeyboardTest, SoftKeyWhoseSendFailsDisconnectsWithoutEcho) {
    TTY& w = Start();
    w.g.STprg = stprg::kOpen;
    int16_t mode = 0;
    std::string text = "\x1e" "ab";
    w.cept.CeptWrite(mode, text);
    sendOk = false;
    bool enabledAtDisconnect = false;
    w.keys.forcedDisconnect = [&] {
        ++forced;
        enabledAtDisconnect = w.softKeys.Label2[7]->isEnabled();
    };
    w.keys.SoftKeyClick(7);
    EXPECT_EQ(forced, 1);
    EXPECT_TRUE(enabledAtDisconnect);
    EXPECT_FALSE(w.Timer5.Enabled());
    EXPECT_EQ(w.cept.State().col, 3);
}

TEST_F(KeyboardTest, CorrectionTakesBackTheLastBufferedCharacter) {
    TTY& w = Start();
    w.g.STprg = stprg::kOpen;
    int16_t mode = 0;
    std::string home = "\x1e";
    w.cept.CeptWrite(mode, home);
    // Empty buffer: nothing changes, nothing is echoed.
    w.conn.sendBuffer.clear();
    w.keys.SoftKeyClick(5);
    EXPECT_EQ(w.cept.State().col, 1);
    EXPECT_TRUE(w.conn.sendBuffer.empty());
    EXPECT_TRUE(w.softKeys.Label2[5]->isEnabled());
    // Two typed characters, echoed and buffered: the second goes from both.
    std::string typed = "ab";
    w.cept.CeptWrite(mode, typed);
    w.conn.sendBuffer = "ab";
    w.keys.SoftKeyClick(5);
    EXPECT_EQ(w.conn.sendBuffer, "a");
    EXPECT_EQ(w.cept.Cell(1, 1).code, 'a');
    EXPECT_EQ(w.cept.Cell(1, 2).code, ' ');
    EXPECT_EQ(w.cept.State().col, 2);
    EXPECT_TRUE(w.softKeys.Label2[5]->isEnabled());
    EXPECT_TRUE(atOnce.empty());
    EXPECT_TRUE(buffered.empty());
    EXPECT_FALSE(w.Timer5.Enabled());
}

}  // namespace
}  // namespace zuduze
