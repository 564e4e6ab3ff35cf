// Main window: start-up, repaint suppression, exit paths, dialog placement, debug trace, command line.
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <gtest/gtest.h>
#include <QDateTime>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "app/command_line.h"
#include "app/term_signals.h"
#include "dialogs/form13.h"
#include "net/connection_host.h"
#include "dialogs/form2.h"
#include "dialogs/form6.h"
#include "dialogs/form9.h"
#include "screen/canvas.h"
#include "screen/twips.h"
#include "tests/tty_fixture.h"
#include "tests/x_display.h"

namespace zuduze {
namespace {

TEST(CommandLine, DebugSwitchOnlyForExactlyKvd) {
    struct Case {
        QStringList args;
        bool debug;
        std::string host;
    } cases[] = {
        {{"kvd"}, true, ""},
        {{"KVD"}, false, ""},
        {{"kvd", "x"}, false, ""},
        {{}, false, ""},
        {{"--address-host", "10.0.0.1:81", "kvd"}, true, "10.0.0.1:81"},
        {{"--address-host=example.org"}, false, "example.org"},
    };
    for (const Case& c : cases) {
        const CommandLine cl = ParseCommandLine(c.args);
        EXPECT_EQ(cl.debugSwitch, c.debug) << c.args.join(' ').toStdString();
        EXPECT_EQ(cl.addressHost, c.host);
        EXPECT_TRUE(cl.error.empty());
    }
    EXPECT_FALSE(ParseCommandLine({"--bogus"}).error.empty());
    EXPECT_TRUE(ParseCommandLine({"--help"}).help);
    EXPECT_TRUE(ParseCommandLine({"--version", "kvd"}).version);
}

TEST(CommandLine, BoardServiceAndTelnet) {
    struct Case {
        QStringList args;
        std::string host;  // "" = the line is refused
        int port;
        bool service, telnet;
        std::string entry;
    } cases[] = {
        {{"--board", "bbs.example"}, "bbs.example", 4736, false, false, ""},
        {{"--board=10.0.0.5:23", "--service-mode", "--telnet"}, "10.0.0.5", 23, true, true, ""},
        {{"--board", "[::1]:6502", "--service-mode"}, "::1", 6502, true, false, ""},
        {{"--board", "::1"}, "::1", 4736, false, false, ""},
        {{"--service", "Servizio prova"}, "", 0, false, false, "Servizio prova"},
        {{"--board", "h:0"}, "", 0, false, false, ""},
        {{"--board", "h:65536"}, "", 0, false, false, ""},
        {{"--board", "h:"}, "", 0, false, false, ""},
        {{"--board", "[::1"}, "", 0, false, false, ""},
        {{"--service-mode"}, "", 0, false, false, ""},
        {{"--telnet"}, "", 0, false, false, ""},
        {{"--board", "h", "--service", "x"}, "", 0, false, false, ""},
        {{"--board", "h", "--replay", "f.cap"}, "", 0, false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CommandLine cl = ParseCommandLine(c.args);
        const bool accepted = !c.host.empty() || !c.entry.empty();
        EXPECT_EQ(cl.error.empty(), accepted) << cl.error;
        if (!accepted) continue;
        EXPECT_EQ(cl.boardHost, c.host);
        if (!c.host.empty()) {
            EXPECT_EQ(cl.boardPort, c.port);
        }
        EXPECT_EQ(cl.serviceMode, c.service);
        EXPECT_EQ(cl.telnet, c.telnet);
        EXPECT_EQ(cl.service, c.entry);
    }
}

using ShellTest = test::TtyTest;

TEST_F(ShellTest, StartsVisibleWithTheTerminalFaceAndWelcome) {
    TTY& w = Make();
    w.Load(false);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("T A V     v o r"));
    EXPECT_EQ(w.WindowFontName(), QStringLiteral("ZIRAVa_dove"));
    EXPECT_EQ(w.g.fontFileBase, Dir() + "/TAV_CEPT");  // loaded by us: removed at exit
    EXPECT_EQ(w.g.debugMode, 0);
    EXPECT_FALSE(w.Timer4.Enabled());
    EXPECT_TRUE(dialogsSeen.empty());
    // The program's own icon until the first repaint, the panel icon from then on.
    auto iconIs = [&w](const char* resource) {
        return w.windowIcon().pixmap(32, 32).toImage() ==
               QIcon(QString::fromLatin1(resource)).pixmap(32, 32).toImage();
    };
    EXPECT_EQ(w.g.iconPhase, 0);
    EXPECT_TRUE(iconIs(":/icons/icon_program.png"));
    Pump(20);
    EXPECT_GE(w.repaintsDrawn, 1);
    EXPECT_EQ(w.g.iconPhase, 1);
    EXPECT_TRUE(iconIs(":/icons/icon_panel.png"));
}

TEST_F(ShellTest, MissingFontWarnsAndGoesOn) {
    TTY& w = Make(/*withFont=*/false);
    w.Load(true);
    EXPECT_EQ(dialogsSeen, (std::vector<std::string>{"zuduze::Form6"}));
    EXPECT_TRUE(w.GetForm6().Label2->text().startsWith(QStringLiteral("font ZIRAVa_dove non disponibile\n\n")));
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.g.fontFileBase.empty());
    EXPECT_EQ(w.g.debugMode, -1);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Dir() + "/TAV_CEPT.TTF")));
}

TEST_F(ShellTest, StartUpOrderFontThenConfigurationThenWindow) {
    // No font and a configuration with every digit out of range: two messages,
    // in this order, both before the window shows.
    QFile cfg(QString::fromStdString(Dir() + "/zuduze.cfg"));
    ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
    cfg.write("999999912");
    cfg.close();
    TTY& w = Make(/*withFont=*/false);
    std::vector<bool> visibleDuring;
    answer = [&](QDialog& d) {
        visibleDuring.push_back(w.isVisible());
        d.reject();
    };
    w.Load(false);
    EXPECT_EQ(dialogsSeen, (std::vector<std::string>{"zuduze::Form6", "zuduze::Form12"}));
    EXPECT_EQ(visibleDuring, (std::vector<bool>{false, false}));
    EXPECT_TRUE(w.isVisible());
    // The corrected values are in use: grey background, bright text, CEPT.
    EXPECT_EQ(w.g.backgroundIndex, 7);
    EXPECT_EQ(w.g.intensityOffset, 8);
    EXPECT_EQ(w.g.emulation, Emulation::Prestel);
    EXPECT_EQ(QFileInfo(cfg).size(), 9);  // rewritten only at exit
}

// The measurement log: each painted frame, with the bytes the decoders had by then.
TEST_F(ShellTest, FrameLogTellsTheBytesBehindEachFrame) {
    TTY& w = Make();
    w.Load(false);
    Pump();
    const QString path = QString::fromStdString(Dir()) + QStringLiteral("/frames.log");
    const int fd = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    ASSERT_GE(fd, 0);
    w.SetFrameLog(fd);
    ConnectionHost& host = w;
    host.WriteDecoder("abc");
    host.WriteDecoder("de");
    w.repaint();
    ::close(fd);
    QFile log(path);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> last = log.readAll().trimmed().split('\n').last().split(' ');
    ASSERT_EQ(last.size(), 2);
    EXPECT_EQ(last[1], "5");
    const double ageSeconds = static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1e3 - last[0].toDouble() / 1e6;
    EXPECT_LT(std::abs(ageSeconds), 60);  // wall-clock microseconds, comparable with the board's
}

TEST_F(ShellTest, PaintWhileNopaintIsSwallowedOnce) {
    TTY& w = Make();
    w.Load(false);
    Pump(20);
    const int before = w.repaintsDrawn;
    w.g.nopaint = 1;
    w.Repaint();
    EXPECT_EQ(w.repaintsDrawn, before);
    EXPECT_EQ(w.g.nopaint, 0);
    w.Repaint();
    EXPECT_EQ(w.repaintsDrawn, before + 1);
}

TEST_F(ShellTest, RepaintSuspendsTimer6AndStopsTheIconBlink) {
    TTY& w = Make();
    w.Load(false);
    w.Timer6.SetEnabled(true);
    w.Timer4.SetEnabled(true);
    w.g.iconPhase = 2;
    bool timer6DuringRedraw = true;
    QObject::connect(&w, &TTY::repainted, [&] { timer6DuringRedraw = false; });
    w.Repaint();
    EXPECT_TRUE(w.Timer6.Enabled());
    EXPECT_FALSE(w.Timer4.Enabled());
    EXPECT_EQ(w.g.iconPhase, 1);
    EXPECT_FALSE(timer6DuringRedraw);
}

TEST_F(ShellTest, ExitThroughForm2AndTheCloseDuringALookup) {
    TTY& w = Make();
    w.Load(false);
    // "&No" keeps the program running.
    answer = [](QDialog& d) { static_cast<Form2&>(d).Command2->click(); };
    w.AskExit();
    EXPECT_EQ(exitCode, -1);
    // "&Si" ends it, stopping the timers.
    w.Timer2.SetEnabled(true);
    answer = [](QDialog& d) {
        static_cast<Form2&>(d).Command1->click();
        d.reject();
    };
    w.AskExit();
    EXPECT_EQ(exitCode, 0);
    EXPECT_FALSE(w.Timer2.Enabled());
    EXPECT_EQ(w.conn.localDisconnect, 1);

    // A system close during a lookup asks first; "&Annulla" keeps the window.
    exitCode = -1;
    dialogsSeen.clear();
    w.g.STprg = stprg::kLookup;
    answer = [](QDialog& d) { static_cast<Form9&>(d).Command1->click(); };
    w.close();
    EXPECT_EQ(dialogsSeen, (std::vector<std::string>{"zuduze::Form9"}));
    EXPECT_EQ(exitCode, -1);
    answer = [](QDialog& d) { static_cast<Form9&>(d).Command2->click(); };
    w.close();
    EXPECT_EQ(exitCode, 0);
    // Not during a lookup: no question.
    dialogsSeen.clear();
    w.g.STprg = stprg::kIdle;
    w.show();
    w.close();
    EXPECT_TRUE(dialogsSeen.empty());
}

// A signal closes as the system's close does; refused once ("&Annulla" during
// a lookup), the next signal, during a lookup, idle or connected, still closes.
TEST_F(ShellTest, TermSignalsCloseAgainAfterARefusedClose) {
    struct Case {
        const char* what;
        int signal;
        int16_t stprg;
    } cases[] = {
        {"SIGTERM, idle", SIGTERM, stprg::kIdle},
        {"SIGHUP, connected", SIGHUP, stprg::kOpen},
        {"SIGTERM, a lookup again", SIGTERM, stprg::kLookup},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TTY& w = Make();
        w.Load(false);
        const TermSignals term(w);
        exitCode = -1;
        dialogsSeen.clear();
        w.g.STprg = stprg::kLookup;
        answer = [](QDialog& d) { static_cast<Form9&>(d).Command1->click(); };  // "&Annulla"
        std::raise(SIGTERM);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogsSeen.empty(); }, 3000));
        EXPECT_EQ(exitCode, -1);
        w.g.STprg = c.stprg;
        answer = [](QDialog& d) { static_cast<Form9&>(d).Command2->click(); };  // "&Termina "
        std::raise(c.signal);
        EXPECT_TRUE(QTest::qWaitFor([&] { return exitCode == 0; }, 3000));
        tty_.reset();
    }
}

TEST_F(ShellTest, CenterOverMainClampsToTheScreen) {
    TTY& w = Make();
    w.Load(false);
    w.g.altHeld = 1;
    QWidget small(nullptr, Qt::Window);
    small.setFixedSize(100, 50);
    w.CenterOverMain(&small);
    EXPECT_EQ(w.g.altHeld, 0);
    EXPECT_NEAR(small.x() + 50, w.frameGeometry().center().x(), 2);
    EXPECT_NEAR(small.y() + 25, w.frameGeometry().center().y(), 2);

    QWidget big(nullptr, Qt::Window);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    big.setFixedSize(screen.width() + 200, 100);
    twips::Move(&w, 0, 0);
    w.CenterOverMain(&big);
    EXPECT_EQ(big.x(), screen.width() - big.width());  // right edge wins over the left clamp
    twips::Move(&w, twips::ScreenWidth() - 300, twips::ScreenHeight() - 300);
    w.CenterOverMain(&small);
    EXPECT_LE(small.x() + small.width(), screen.width());
    EXPECT_LE(small.y() + small.height(), screen.height());
}

TEST_F(ShellTest, DebugWindowTogglesAndTracesOnlyWhenOpen) {
    TTY& w = Make();
    w.Load(false);
    w.ToggleDebugWindow();  // not started with the switch
    EXPECT_EQ(w.g.debugMode, 0);
    EXPECT_EQ(w.DebugWindow(), nullptr);

    TTY& d = Make();
    d.Load(true);
    d.ToggleDebugWindow();
    ASSERT_NE(d.DebugWindow(), nullptr);
    EXPECT_EQ(d.g.debugMode, 1);
    EXPECT_EQ(d.DebugWindow()->pos(), QPoint(0, 0));
    d.Repaint();
    EXPECT_EQ(d.DebugWindow()->Text().rfind("Paint - nopaint  0\r\n"), d.DebugWindow()->Text().size() - 20);
    d.g.nextgraf = "70112";
    setscreen(d);
    EXPECT_NE(d.DebugWindow()->Text().find("setscreen - nextgraf [70112]\r\n"), std::string::npos);
    d.DebugWindow()->Command2->click();
    EXPECT_TRUE(d.DebugWindow()->Text().empty());
    d.ToggleDebugWindow();
    EXPECT_EQ(d.g.debugMode, -1);
    EXPECT_FALSE(d.DebugWindow()->isVisible());

    // Closed by "&Esci" or by the hot key, the window forgets its trace.
    for (bool byButton : {true, false}) {
        d.ToggleDebugWindow();
        d.Repaint();
        ASSERT_FALSE(d.DebugWindow()->Text().empty());
        if (byButton)
            d.DebugWindow()->Command1->click();
        else
            d.ToggleDebugWindow();
        EXPECT_EQ(d.g.debugMode, -1);
        d.ToggleDebugWindow();
        EXPECT_TRUE(d.DebugWindow()->Text().empty()) << byButton;
        EXPECT_TRUE(d.DebugWindow()->Text1->toPlainText().isEmpty()) << byButton;
        d.ToggleDebugWindow();
    }
}

TEST_F(ShellTest, DebugTraceDropsWholeLinesWhenFull) {
    TTY& w = Make();
    Form13 f(w);
    // What the box shows is the kept text, CR LF, a lone CR and a lone LF each one line break.
    auto boxMatches = [&f] {
        QString want = QString::fromLatin1(f.Text().data(), static_cast<qsizetype>(f.Text().size()));
        want.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        return f.Text1->toPlainText() == want;
    };
    // Fill to 10 characters short of the limit with two lines.
    const std::string first(100, 'a');
    f.DebugTrace(first);
    const std::string second(Form13::kCapacity - 10 - 102 - 2, 'b');
    f.DebugTrace(second);
    ASSERT_EQ(f.Text().size(), Form13::kCapacity - 10);
    f.DebugTrace(std::string(20, 'c'));
    EXPECT_EQ(f.Text().substr(0, 2), "\nb");  // the LF after the dropped CR stays
    EXPECT_EQ(f.Text().substr(f.Text().size() - 22), std::string(20, 'c') + "\r\n");
    EXPECT_TRUE(boxMatches());

    // Lines that carry line ends of their own (a received page traced as it came).
    for (int i = 0; i < 400; ++i) {
        f.DebugTrace("datain IP [" + std::to_string(i) + (i % 3 ? "\r" : "\n") + std::string(i % 7 * 20, 'd') +
                     (i % 5 ? "" : "\r\n") + "]");
        ASSERT_LE(f.Text().size(), Form13::kCapacity + 2) << i;
        ASSERT_TRUE(boxMatches()) << i;
    }

    f.DebugTrace(std::string(50000, 'x'));  // cannot fit even alone: cut, not a hang
    EXPECT_LE(f.Text().size(), Form13::kCapacity + 2);
    EXPECT_EQ(f.Text().substr(f.Text().size() - 2), "\r\n");
    EXPECT_TRUE(boxMatches());
    f.DebugTrace("dopo");
    EXPECT_EQ(f.Text(), "\ndopo\r\n");
    EXPECT_TRUE(boxMatches());
}

TEST_F(ShellTest, DebugTraceKeepsTheSelectionBeingCopied) {
    TTY& w = Make();
    Form13 f(w);
    f.DebugTrace("T6 STprg  5STcon  2");
    f.DebugTrace("T6 DNS reply 127.0.0.1");
    QTextCursor c = f.Text1->textCursor();
    c.setPosition(0);
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    f.Text1->setTextCursor(c);
    f.DebugTrace("Paint - nopaint  0");
    EXPECT_EQ(f.Text1->textCursor().selectedText(), QStringLiteral("T6 STprg  5STcon  2"));
}

// The built program on a virtual display, its lookup of the address host
// blocked by a preloaded resolver: "&Si" must end it at once all the same.
TEST(ShellProcess, EndsAtOnceWhileALookupBlocks) {
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xdotool.isEmpty()) GTEST_SKIP() << "needs xdotool";
    test::XDisplay x;
    if (x.Display().isEmpty()) GTEST_SKIP() << x.Why().toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString program = dir.path() + "/zuduze";
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZZ_PROGRAM), program));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZZ_SOURCE_DIR "/resources/TAV_CEPT.TTF"), dir.path() + "/TAV_CEPT.TTF"));
    const QString marker = dir.path() + "/lookup-started";
    QProcessEnvironment env = x.Environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(ZZ_BLOCKING_LOOKUP));
    env.insert(QStringLiteral("ZZ_BLOCKED_NAME"), QStringLiteral("lookup-blocks.invalid"));
    env.insert(QStringLiteral("ZZ_BLOCKED_MARKER"), marker);
    // A sanitizer build wants its runtime first among the libraries; the preload comes first here.
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) + QStringLiteral("verify_asan_link_order=0"));
    QProcess zuduze;
    zuduze.setProcessEnvironment(env);
    zuduze.setProcessChannelMode(QProcess::MergedChannels);
    zuduze.start(program, {QStringLiteral("--address-host"), QStringLiteral("lookup-blocks.invalid")});
    ASSERT_TRUE(zuduze.waitForStarted(5000));
    auto stop = qScopeGuard([&] {
        zuduze.kill();
        zuduze.waitForFinished(5000);
    });
    // Waits for a window with this title, brings it to the front and types the keys.
    auto keys = [&](const QString& title, const QString& combo) {
        QString id;
        // A start under load can take long: a deadline, not a count of tries.
        (void)QTest::qWaitFor([&] {
            x.Run(xdotool, {"search", "--onlyvisible", "--name", "^" + title + "$"}, &id);
            id = id.section('\n', 0, 0);
            return !id.isEmpty();
        }, 30000);
        return !id.isEmpty() && x.Run(xdotool, {"windowactivate", "--sync", id}) &&
               x.Run(xdotool, {"key", "--delay", "50", combo});
    };
    ASSERT_TRUE(keys(QStringLiteral("T A V     v o r"), QStringLiteral("alt+c")))
        << "no main window: " << zuduze.readAll().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(marker); }, 20000)) << "the lookup did not start";
    ASSERT_TRUE(keys(QStringLiteral("T A V     v o r"), QStringLiteral("alt+e")));
    ASSERT_TRUE(keys(QStringLiteral("T A V   V O r"), QStringLiteral("alt+s"))) << "no exit question";
    EXPECT_TRUE(zuduze.waitForFinished(1000)) << "still running 1 s after \"&Si\"";
    EXPECT_EQ(zuduze.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(zuduze.exitCode(), 0) << zuduze.readAll().toStdString();
}

}  // namespace
}  // namespace zuduze
