// The data path: routing by STprg, the first-screen handshake in both
// emulations, the emulation change while connected, sending, keep-alive,
// failed writes and the answer timeout.
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <random>

#include "dialogs/form7.h"
#include "screen/canvas.h"
#include "screen/screen_config.h"
#include "screen/twips.h"
#include "tests/test_connection_fixture.h"

namespace zuduze::test {
namespace {

const std::string kPrestelScreen = "giunk\x0c\rZUDUZE Centro Servizi\r\n\x1b" "ARiga due";
const std::string kAnsiScreen = "ciarpame\x0c\x14\x1b[2J\x1b[1;1HZUDUZE Centro\x1b[2;1HRiga due";

// With the window: the dialogs' places, the widgets and the emulation change.
class DataPathTest : public ConnTest {
protected:
    DataPathTest() { board.greeting.clear(); }
    // The line to the board is open and the screen shows the board's page.
    TTY& Connected(int16_t emulation = 0) {
        TTY& w = Start(emulation);
        OpenLine();
        w.conn.DataArrival(emulation == 0 ? "\x0c" "PAGINA" : "\x1b[2J\x1b[1;1HPAGINA");
        return w;
    }
    // Where Form7 was when it came up, and whether it sat centred.
    void WatchForm7() {
        answer = [this](QDialog& d) {
            if (auto* f = qobject_cast<Form7*>(&d)) {
                form7At = f->pos();
                tty_->CenterOverMain(f);
                form7Centred = f->pos() == form7At;
                f->Command1->click();
            } else {
                d.reject();
            }
        };
    }
    static QPoint DesignPlace() {
        return {static_cast<int>(std::lround(Form7::kDesignLeft / twips::PerPixelX())),
                static_cast<int>(std::lround(Form7::kDesignTop / twips::PerPixelY()))};
    }
    QPoint form7At;
    bool form7Centred = false;
};

// Over a fake host: what reaches the decoders, the socket and the timers.
class DataPathHostTest : public HostTest {
protected:
    DataPathHostTest() { board.greeting.clear(); }
};

// Every way of cutting a stream into two blocks, and one byte per block.
std::vector<std::vector<std::string>> Splits(const std::string& s) {
    std::vector<std::vector<std::string>> out{{s}};
    for (size_t k = 1; k < s.size(); ++k) out.push_back({s.substr(0, k), s.substr(k)});
    std::vector<std::string> bytes;
    for (char c : s) bytes.emplace_back(1, c);
    out.push_back(bytes);
    return out;
}

TEST_F(DataPathHostTest, BlocksAreRoutedByTheConnectionState) {
    FakeConnectionHost& h = Start();
    for (int16_t state : {stprg::kIdle, stprg::kConnecting, stprg::kLookup}) {
        SCOPED_TRACE(state);
        h.g.STprg = state;
        h.timer5.SetEnabled(true);
        h.conn.DataArrival("\x0c" "SCARTATO");
        EXPECT_TRUE(h.writes.empty());
        EXPECT_TRUE(h.timer5.Enabled());
    }
    h.g.STprg = stprg::kReadingPage;
    h.conn.DataArrival("127.0");
    EXPECT_EQ(h.conn.boardAddress, "127.0");
    EXPECT_TRUE(h.writes.empty());
    EXPECT_TRUE(h.notified.empty());

    h.g.STprg = stprg::kOpen;
    for (int16_t wait : {1, -1}) {
        h.g.sendTextStop = wait;
        h.writes.clear();
        h.notified.clear();
        h.conn.DataArrival("\x0c" "MOSTRATO");
        EXPECT_EQ(h.Written(0), "\x0c" "MOSTRATO");
        EXPECT_EQ(h.notified, "\x0c" "MOSTRATO");
        EXPECT_FALSE(h.timer5.Enabled());
        EXPECT_EQ(h.g.sendTextStop, wait == 1 ? 0 : -1) << "a stop request stays";
    }
}

// Whatever the cut, the decoder gets the whole screen from its FF on, with at
// most the garbage of the FF's own block before it (the FF clears that).
TEST_F(DataPathHostTest, PrestelHandshakeShowsTheSameScreenHoweverTheBlocksFall) {
    FakeConnectionHost& h = Start(0);
    const std::string screen = kPrestelScreen.substr(kPrestelScreen.find("\x0c\r"));
    for (const auto& blocks : Splits(kPrestelScreen)) {
        SCOPED_TRACE(blocks.size() == 2 ? "cut at " + std::to_string(blocks[0].size()) : std::to_string(blocks.size()));
        h.writes.clear();
        h.g.STprg = stprg::kFirstScreen;
        h.timer6.SetEnabled(false);
        Feed(blocks);
        EXPECT_EQ(h.g.STprg, stprg::kOpen);
        EXPECT_TRUE(h.timer6.Enabled()) << "step 7 is woken";
        EXPECT_TRUE(h.conn.scanBuffer.empty());
        const std::string shown = h.Written(0);
        EXPECT_TRUE(kPrestelScreen.ends_with(shown) && shown.size() >= screen.size()) << shown;
    }
}

TEST_F(DataPathHostTest, Vt100HandshakeAnswersAs8AndShowsFromTheLastDc4) {
    FakeConnectionHost& h = Start(1);
    OpenLine();
    h.g.STprg = stprg::kFirstScreen;
    Feed({"\x0c", "\rBENVENUTI in Prestel"});
    ASSERT_TRUE(RunUntil([&] { return board.Last() == "as8\r"; }));
    EXPECT_EQ(h.g.STprg, stprg::kFirstScreen) << "the ANSI screen is still awaited";
    EXPECT_EQ(h.g.nextgraf, BuildScreenConfig(h.g, h.fontSize));
    EXPECT_TRUE(h.writes.empty()) << "the Prestel screen is not shown";

    const std::string screen = kAnsiScreen.substr(kAnsiScreen.rfind('\x14', kAnsiScreen.find("\x1b[2J")));
    for (const auto& blocks : Splits(kAnsiScreen)) {
        SCOPED_TRACE(blocks.size() == 2 ? "cut at " + std::to_string(blocks[0].size()) : std::to_string(blocks.size()));
        h.writes.clear();
        h.g.STprg = stprg::kFirstScreen;
        h.g.nextgraf = BuildScreenConfig(h.g, h.fontSize);
        Feed(blocks);
        EXPECT_EQ(h.g.STprg, stprg::kOpen);
        EXPECT_TRUE(h.g.nextgraf.empty()) << "the emulation stays: nothing is pending";
        EXPECT_EQ(h.g.emulation, Emulation::Vt100);
        EXPECT_EQ(h.Written(1), screen);
    }
    EXPECT_EQ(h.setscreens, 0);
    Settle(50);
    EXPECT_EQ(board.Last(), "as8\r") << "one answer for one Prestel screen";
}

TEST_F(DataPathHostTest, TextThatNeverReachesItsMarkerIsHeldWithinBounds) {
    std::mt19937 rng(7);
    std::string noise(8192, ' ');
    auto refill = [&] {
        for (char& ch : noise) {
            ch = static_cast<char>(rng());
            if (ch == '\x0c' || ch == '\x1b') ch = 'x';
        }
    };
    FakeConnectionHost& h = Start(0);
    h.g.STprg = stprg::kFirstScreen;
    for (int i = 0; i < 256; ++i) {
        refill();
        h.conn.DataArrival(noise);
        ASSERT_LE(h.conn.scanBuffer.size(), Connection::kMaxHeldText);
    }
    EXPECT_EQ(h.g.STprg, stprg::kFirstScreen);
    h.conn.DataArrival("\x0c\rPRIMA");
    EXPECT_EQ(h.g.STprg, stprg::kOpen);

    h.g.nextgraf = BuildScreenConfig(h.g, h.fontSize);
    h.g.nextgraf[2] = '1';
    h.writes.clear();
    for (int i = 0; i < 256; ++i) {
        refill();
        h.conn.DataArrival(noise);
        ASSERT_LE(h.conn.switchRemainder.size(), Connection::kMaxHeldText);
    }
    EXPECT_EQ(h.g.emulation, Emulation::Prestel);
    EXPECT_TRUE(h.writes.empty()) << "held back, not shown";
    const std::string first = "\x14\x1b[2J\x1b[1;1HDOPO";
    h.conn.DataArrival(first);
    EXPECT_EQ(h.g.emulation, Emulation::Vt100);
    EXPECT_EQ(h.setscreens, 1);
    const std::string shown = h.Written(1);
    EXPECT_TRUE(shown.ends_with(first) && shown.front() == '\x14');
    EXPECT_TRUE(h.conn.switchRemainder.empty());
}

TEST_F(DataPathHostTest, TypedTextIsEchoedAndSentByLinesOrIn512s) {
    FakeConnectionHost& h = Start(0);
    h.conn.SendBuffered("abc\r");
    EXPECT_TRUE(h.writes.empty()) << "nothing is echoed while not connected";
    EXPECT_TRUE(h.conn.sendBuffer.empty());
    EXPECT_FALSE(h.timer5.Enabled());

    OpenLine();
    for (const char* k : {"a", "b", "c"}) h.conn.SendBuffered(k);
    Settle(30);
    EXPECT_EQ(board.Last(), "");
    EXPECT_EQ(h.Written(0), "abc") << "echoed as typed";
    EXPECT_FALSE(h.timer5.Enabled());
    h.conn.SendBuffered("\r");
    ASSERT_TRUE(RunUntil([&] { return board.Last() == "abc\r"; }));
    EXPECT_TRUE(h.timer5.Enabled());
    EXPECT_TRUE(h.conn.sendBuffer.empty());

    for (int i = 0; i < 600; ++i) h.conn.SendBuffered(std::string(1, static_cast<char>('A' + i % 26)));
    ASSERT_TRUE(RunUntil([&] { return board.Last().size() >= 4 + 512; }));
    Settle(50);
    EXPECT_EQ(board.Last().size(), 4u + 512u) << "one chunk of 512, the rest waits";
    EXPECT_EQ(h.conn.sendBuffer.size(), 88u);
}

TEST_F(DataPathHostTest, SentAtOnceReplacesOrAppendsToTheBuffer) {
    FakeConnectionHost& h = Start(0);
    OpenLine();
    h.conn.sendBuffer = "xy";
    EXPECT_TRUE(h.conn.SendAtOnce("\x1b&4\r", true));
    ASSERT_TRUE(RunUntil([&] { return board.Last() == "xy\x1b&4\r"; }));
    h.conn.sendBuffer = "zz";
    EXPECT_TRUE(h.conn.SendAtOnce("*#\r"));
    ASSERT_TRUE(RunUntil([&] { return board.Last() == "xy\x1b&4\r*#\r"; }));
    EXPECT_TRUE(h.conn.sendBuffer.empty());
    h.conn.Close();
    EXPECT_FALSE(h.conn.SendAtOnce("PST\r"));
    EXPECT_TRUE(h.conn.sendBuffer.empty());
}

TEST_F(DataPathHostTest, KeepAliveWhileOpenAndStopsOnceTheLineIsGone) {
    FakeConnectionHost& h = Start(0);
    OpenLine();
    h.timer2.SetEnabled(true);
    h.timer2.Tick();
    ASSERT_TRUE(RunUntil([&] { return board.Last() == "\x85"; }));
    EXPECT_TRUE(h.timer2.Enabled());

    board.server.Close(0);
    ASSERT_TRUE(RunUntil([&] { return h.g.STprg == stprg::kIdle; }));
    EXPECT_FALSE(h.timer2.Enabled());
    h.timer2.SetEnabled(true);
    h.timer2.Tick();
    EXPECT_FALSE(h.timer2.Enabled()) << "not open: the timer turns itself off";
    EXPECT_EQ(h.dialogs, std::vector<std::string>{"Form7"});
    EXPECT_EQ(h.welcomes, 1);
    EXPECT_EQ(h.caption, "&Conn");
}

// A second board: nothing of the first one's protocol may be left in the data path.
TEST_F(DataPathHostTest, AnotherProfileIsUsedForTheWholeConnection) {
    static const BoardProtocol kOther = [] {
        BoardProtocol p = kVideotexBoard;
        p.boardPort = 4737;
        p.greetingMarker = "\f\n";
        p.askOther = "vt\r";
        p.keepAlive = '\x07';
        return p;
    }();
    FakeConnectionHost& h = Start(1);
    h.g.STprg = stprg::kOpen;
    h.conn.SetProtocol(kOther);
    EXPECT_EQ(&h.conn.Protocol(), &kVideotexBoard) << "not while a line is up";
    h.g.STprg = stprg::kIdle;
    h.conn.SetProtocol(kOther);
    EXPECT_EQ(h.conn.boardPort, 4737);

    OpenLine();
    h.g.STprg = stprg::kFirstScreen;
    Feed({"\f\rnot this board's greeting"});
    Settle();
    EXPECT_EQ(board.Last(), "");
    Feed({"\f\nBENVENUTI"});
    ASSERT_TRUE(RunUntil([&] { return board.Last() == "vt\r"; }));
    h.g.STprg = stprg::kOpen;
    h.timer2.SetEnabled(true);
    h.timer2.Tick();
    ASSERT_TRUE(RunUntil([&] { return board.Last() == "vt\r\x07"; }));
}

TEST_F(DataPathTest, EmulationChangeGivesEachDecoderItsPartOfTheText) {
    struct Case {
        int16_t from;
        std::string request;
        std::vector<std::string> blocks;
        std::string oldShows, newShows, newLacks;
    };
    const Case cases[] = {
        {0, "*#\rAS8\r", {"\x0cVECCHIO", "ANCORA\x14\x1b[2J\x1b[1;1HNUOVO"}, "VECCHIOANCORA", "NUOVO", "ANCORA"},
        {0, "*#\rAS8\r", {"\x0cVECCHIO", "ANCORA\x14\x1b[", "2J\x1b[1;1HNUOVO"}, "VECCHIOANCORA", "NUOVO", "ANCORA"},
        {0, "*#\rAS8\r", {"\x0cVECCHIO", "\x1b[2J\x1b[1;1HNUOVO"}, "PAGINA", "NUOVO", "VECCHIO"},
        {1, "*#\rPST\r", {"\x1b[2J\x1b[1;1HVECCHIO", "ANCORA\x0cNUOVO"}, "VECCHIOANCORA", "NUOVO", "ANCORA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request + std::to_string(c.blocks.size()));
        TTY& w = Connected(c.from);
        const int16_t to = static_cast<int16_t>(1 - c.from);
        SwitchEmulation(w, EmulationFromStored(to));
        ASSERT_TRUE(RunUntil([&] { return board.Last().size() >= c.request.size(); }));
        EXPECT_EQ(board.Last(), c.request);
        EXPECT_EQ(w.g.graphicsSwitchSent, 1);
        EXPECT_EQ(w.statusLine.Label1->text(), QStringLiteral(" Cambio grafica in corso"));

        const std::string before = c.from == 0 ? CeptPage() : VtPage();
        w.conn.DataArrival(c.blocks[0]);
        EXPECT_EQ(w.g.graphicsSwitchSent, 0);
        EXPECT_EQ(c.from == 0 ? CeptPage() : VtPage(), before) << "held back until the new first screen";
        EXPECT_EQ(w.g.emulation, EmulationFromStored(c.from));
        Feed({c.blocks.begin() + 1, c.blocks.end()});

        EXPECT_EQ(w.g.emulation, EmulationFromStored(to));
        EXPECT_TRUE(w.g.nextgraf.empty());
        EXPECT_TRUE(w.conn.switchRemainder.empty());
        const std::string oldPage = c.from == 0 ? CeptPage() : VtPage();
        const std::string newPage = c.from == 0 ? VtPage() : CeptPage();
        EXPECT_NE(oldPage.find(c.oldShows), std::string::npos) << oldPage;
        EXPECT_EQ(newPage.rfind(c.newShows, 0), 0u) << newPage;
        EXPECT_EQ(newPage.find(c.newLacks), std::string::npos) << newPage;
        EXPECT_TRUE(w.statusLine.Label1->text().isEmpty()) << "the status line is normal again";
        tty_.reset();
    }
}

TEST_F(DataPathTest, FailedWriteDropsTheLineAndShowsForm7AtItsPlace) {
    const std::vector<std::function<void(TTY&)>> writes = {
        [](TTY& w) { w.conn.SendBuffered("riga\r"); },
        [](TTY& w) { w.conn.SendBuffered(std::string(512, 'x')); },
        [](TTY& w) {
            w.Timer2.SetEnabled(true);
            w.Timer2.Tick();
        },
        [](TTY& w) { SwitchEmulation(w, Emulation::Vt100); },
    };
    for (size_t i = 0; i < writes.size(); ++i) {
        SCOPED_TRACE(i);
        dialogsSeen.clear();
        TTY& w = Start(0);
        WatchForm7();
        w.g.STprg = stprg::kOpen;  // open as far as the program knows, but the socket is not
        w.conn.SetCaption("&Disc");
        writes[i](w);
        EXPECT_EQ(dialogsSeen, std::vector<std::string>{"zuduze::Form7"});
        EXPECT_EQ(form7At, DesignPlace());
        EXPECT_EQ(w.g.STprg, stprg::kIdle);
        EXPECT_EQ(w.conn.localDisconnect, 1);
        EXPECT_EQ(w.g.graphicsSwitchSent, 0);
        EXPECT_EQ(w.topBar.Command2->text(), Shown("&Conn"));
        EXPECT_FALSE(w.Timer2.Enabled());
        EXPECT_EQ(TraceCount("Disc forzata"), 1);
        tty_.reset();
    }
}

TEST_F(DataPathTest, BoardClosingShowsForm7CentredAndTheWindowGoesIdle) {
    TTY& w = Connected(0);
    WatchForm7();
    w.softKeys.Label2[0]->setStyleSheet(QStringLiteral("color: rgb(0,0,0);"));
    w.Timer2.SetEnabled(true);
    w.g.graphicsSwitchSent = 1;
    board.server.Close(0);
    ASSERT_TRUE(RunUntil([&] { return w.g.STprg == stprg::kIdle; }));
    EXPECT_EQ(dialogsSeen, std::vector<std::string>{"zuduze::Form7"});
    EXPECT_TRUE(form7Centred);
    EXPECT_EQ(w.topBar.Command2->text(), Shown("&Conn"));
    EXPECT_EQ(w.g.graphicsSwitchSent, 0) << "a later emulation change is possible";
    EXPECT_TRUE(w.softKeys.Label2[0]->styleSheet().contains(QStringLiteral("rgb(128,128,128)")));
    EXPECT_FALSE(w.Timer2.Enabled());
    EXPECT_EQ(CeptPage().find("PAGINA"), std::string::npos) << "the welcome page is back";
    EXPECT_EQ(TraceCount("IpDisc"), 1);
}

TEST_F(DataPathTest, ThirdAnswerTimeoutDropsTheLine) {
    TTY& w = Connected(0);
    WatchForm7();
    w.Timer5.SetEnabled(true);
    w.Timer5.Tick();
    w.conn.DataArrival("risposta");  // answers do not reset the count
    w.Timer5.SetEnabled(true);
    w.Timer5.Tick();
    EXPECT_EQ(w.g.STprg, stprg::kOpen);
    EXPECT_TRUE(dialogsSeen.empty());
    w.Timer5.Tick();
    EXPECT_EQ(w.g.STprg, stprg::kIdle);
    EXPECT_EQ(dialogsSeen, std::vector<std::string>{"zuduze::Form7"});
    EXPECT_EQ(form7At, DesignPlace());
    EXPECT_FALSE(w.Timer5.Enabled());
    EXPECT_EQ(w.conn.silenceCount, 0);
    EXPECT_FALSE(w.conn.IPPort1.Connected());
    ASSERT_TRUE(RunUntil([&] { return board.server.Peer(0)->state() != QAbstractSocket::ConnectedState; }));
}

}  // namespace
}  // namespace zuduze::test
