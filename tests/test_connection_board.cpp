// The whole client against the demo board run as a separate process on
// loopback: "&Conn" to the index page in both emulations, the emulation change
// while connected, and misbehaving boards that must end at "&Conn" or Form3.
#include <QPushButton>
#include <QTest>

#include "dialogs/form1.h"
#include "dialogs/form3.h"
#include "dialogs/form7.h"
#include "screen/canvas.h"
#include "tests/board_process.h"
#include "tests/test_connection_fixture.h"

namespace zuduze::test {
namespace {

class ConnectionBoardTest : public ConnTest {
protected:
    void SetUp() override {
        ConnTest::SetUp();
        if (!BoardBuilt()) GTEST_SKIP() << "board not built";
    }
    TTY& StartAgainst(const BoardProcess& b, int16_t emulation = 0) {
        TTY& w = Start(emulation);
        w.conn.addressHost = "127.0.0.1:" + std::to_string(b.pagePort);
        w.conn.boardPort = b.boardPort;
        answer = [this](QDialog& d) {
            if (auto* f3 = qobject_cast<Form3*>(&d)) f3->Command1->click();        // "&Abbandona"
            else if (auto* f1 = qobject_cast<Form1*>(&d)) f1->Command1->click();  // "&Si"
            else if (auto* f7 = qobject_cast<Form7*>(&d)) {
                // Read first, as a person would: timers and sockets go on meanwhile.
                QTest::qWait(100);
                f7->Command1->click();  // "&OK"
            }
            else d.reject();
        };
        return w;
    }
    bool Open() const { return tty_->g.STprg == stprg::kOpen && tty_->conn.STcon == stcon::kOpen; }
    bool Idle() const {
        const TTY& w = *tty_;
        return w.g.STprg == stprg::kIdle && !w.Timer6.Enabled() && !w.Timer3.Enabled() && w.conn.Caption() == "&Conn";
    }
    // What an idle window shows besides the state: no keep-alive, grey soft keys.
    void ExpectIdleWindow() const {
        const TTY& w = *tty_;
        EXPECT_FALSE(w.Timer2.Enabled());
        EXPECT_EQ(w.topBar.Command2->text(), Shown("&Conn"));
        for (int i = 0; i <= 7; ++i) {
            EXPECT_FALSE(w.softKeys.Label2[i]->font().bold()) << i;
            EXPECT_TRUE(w.softKeys.Label2[i]->styleSheet().contains(QStringLiteral("color: rgb(128,128,128)"))) << i;
        }
    }
    // Runs the program until it is open or idle again; a wait that lasts is
    // ended by the watchdog, ticked by hand.
    bool Drive() {
        for (int i = 0; i < 40; ++i) {
            if (RunUntil([&] { return Open() || Idle(); }, 300)) return true;
            if (!tty_->Timer6.Enabled() && tty_->Timer3.Enabled()) tty_->Timer3.Tick();
        }
        return false;
    }
    // Until the screen shows `text` (or the line is gone).
    bool Shows(const std::string& text) {
        return RunUntil([&] {
            const std::string page = tty_->g.emulation == Emulation::Prestel ? CeptPage() : VtPage();
            return page.find(text) != std::string::npos || tty_->g.STprg != stprg::kOpen;
        }, 5000) && tty_->g.STprg == stprg::kOpen;
    }
};

TEST_F(ConnectionBoardTest, ConnShowsTheIndexAndTheEmulationFollowsTheSwitch) {
    for (int16_t emulation : {0, 1}) {
        SCOPED_TRACE(emulation);
        BoardProcess b;
        ASSERT_TRUE(b.ready);
        TTY& w = StartAgainst(b, emulation);
        w.conn.Command2Click();
        ASSERT_TRUE(RunUntil([&] { return Open(); }, 5000)) << Trace();
        EXPECT_TRUE(Shows("ZUDUZE Centro Servizi"));
        EXPECT_EQ(w.g.emulation, EmulationFromStored(emulation));

        const int16_t other = static_cast<int16_t>(1 - emulation);
        SwitchEmulation(w, EmulationFromStored(other));
        ASSERT_TRUE(RunUntil([&] { return w.g.emulation == EmulationFromStored(other) || w.g.STprg != stprg::kOpen; }, 5000));
        EXPECT_TRUE(Shows("ZUDUZE Centro Servizi")) << "the board resends the page in the new form";
        EXPECT_TRUE(w.g.nextgraf.empty());
        EXPECT_EQ(w.g.graphicsSwitchSent, 0);

        w.conn.SendBuffered("2");
        w.conn.SendBuffered("\r");
        EXPECT_TRUE(Shows("Notizie dal paese"));

        w.conn.Command2Click();  // "&Disc", answered "&Si"
        ASSERT_TRUE(RunUntil([&] { return Idle(); }));
        EXPECT_EQ(dialogsSeen, std::vector<std::string>{"zuduze::Form1"});
        dialogsSeen.clear();
        tty_.reset();
    }
}

TEST_F(ConnectionBoardTest, MisbehavingBoardsEndAtConnOrTheFailureDialog) {
    enum Outcome { kOpens, kFails, kDropped, kEither };  // kDropped: the line opens and drops
    struct Case {
        QStringList args;
        Outcome outcome;
    };
    const Case cases[] = {
        {{"--crlf"}, kOpens},
        {{"--word-page", "html"}, kOpens},
        {{"--no-marker", "html"}, kOpens},
        {{"--trickle", "0"}, kOpens},
        {{"--silent"}, kOpens},
        {{"--refuse"}, kFails},
        {{"--word-page", "entrambe"}, kFails},
        {{"--endless-page"}, kFails},
        {{"--no-first-screen"}, kFails},
        {{"--close-after", "0"}, kFails},
        {{"--close-after", "1"}, kFails},
        {{"--close-after", "2"}, kEither},
        {{"--close-after", "40"}, kEither},
        // The first screen comes once the client waits for it, and the line drops
        // before the next step runs: the window must end idle after Form7.
        {{"--first-screen-delay", "300", "--close-after", "2"}, kDropped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        BoardProcess b(c.args);
        ASSERT_TRUE(b.ready);
        TTY& w = StartAgainst(b);
        w.conn.Command2Click();
        ASSERT_TRUE(Drive()) << Trace();
        const bool opened = Open();
        const bool failed = !dialogsSeen.empty() && dialogsSeen.front() == "zuduze::Form3";
        if (c.outcome == kOpens) {
            EXPECT_TRUE(opened) << Trace();
        } else if (c.outcome == kFails) {
            EXPECT_TRUE(failed) << Trace();
        } else if (c.outcome == kDropped) {
            EXPECT_EQ(dialogsSeen, std::vector<std::string>{"zuduze::Form7"}) << Trace();
        }
        if (opened) {
            w.conn.Command2Click();
            ASSERT_TRUE(RunUntil([&] { return Idle(); }));
        }
        EXPECT_TRUE(Idle());
        ExpectIdleWindow();
        EXPECT_LE(w.conn.boardAddress.size(), Connection::kMaxPageText);
        dialogsSeen.clear();
        tty_.reset();
    }
}

}  // namespace
}  // namespace zuduze::test
