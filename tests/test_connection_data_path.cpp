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
    void Feed(const std::vector<std::string>& blocks) {
        for (const std::string& b : blocks) tty_->conn.DataArrival(b);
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

// Every way of cutting a stream into two blocks, and one byte per block.
std::vector<std::vector<std::string>> Splits(const std::string& s) {
    std::vector<std::vector<std::string>> out{{s}};
    for (size_t k = 1; k < s.size(); ++k) out.push_back({s.substr(0, k), s.substr(k)});
    std::vector<std::string> bytes;
    for (char c : s) bytes.emplace_back(1, c);
    out.push_back(bytes);
    return out;
}

TEST_F(DataPathTest, BlocksAreRoutedByTheConnectionState) {
    TTY& w = Start();
    const std::string idle = CeptPage();
    for (int16_t state : {stprg::kIdle, stprg::kConnecting, stprg::kLookup}) {
        SCOPED_TRACE(state);
        w.g.STprg = state;
        w.Timer5.SetEnabled(true);
        w.conn.DataArrival("\x0c" "SCARTATO");
        EXPECT_EQ(CeptPage(), idle);
        EXPECT_TRUE(w.Timer5.Enabled());
    }
    w.g.STprg = stprg::kReadingPage;
    w.conn.DataArrival("127.0");
    EXPECT_EQ(w.conn.boardAddress, "127.0");
    EXPECT_EQ(CeptPage(), idle);

    w.g.STprg = stprg::kOpen;
    for (int16_t wait : {1, -1}) {
        w.g.sendTextStop = wait;
        w.conn.DataArrival("\x0c" "MOSTRATO");
        EXPECT_EQ(CeptPage().rfind("MOSTRATO", 0), 0u);
        EXPECT_FALSE(w.Timer5.Enabled());
        EXPECT_EQ(w.g.sendTextStop, wait == 1 ? 0 : -1) << "a stop request stays";
    }
}

TEST_F(DataPathTest, PrestelHandshakeShowsTheSameScreenHoweverTheBlocksFall) {
    TTY& w = Start(0);
    std::string reference;
    for (const auto& blocks : Splits(kPrestelScreen)) {
        SCOPED_TRACE(blocks.size() == 2 ? "cut at " + std::to_string(blocks[0].size()) : std::to_string(blocks.size()));
        w.cept.CeptReset();
        w.cept.CeptWelcome(0);
        w.g.STprg = stprg::kFirstScreen;
        w.Timer6.SetEnabled(false);
        Feed(blocks);
        EXPECT_EQ(w.g.STprg, stprg::kOpen);
        EXPECT_TRUE(w.Timer6.Enabled()) << "step 7 is woken";
        EXPECT_TRUE(w.g.scanBuffer.empty());
        if (reference.empty()) reference = CeptPage();
        EXPECT_EQ(CeptPage(), reference);
    }
    EXPECT_EQ(reference.rfind("ZUDUZE Centro Servizi", 0), 0u) << reference;
    EXPECT_EQ(reference.find("giunk"), std::string::npos);
}

TEST_F(DataPathTest, Vt100HandshakeAnswersAs8AndShowsFromTheLastDc4) {
    TTY& w = Start(1);
    OpenLine();
    w.g.STprg = stprg::kFirstScreen;
    Feed({"\x0c", "\rBENVENUTI in Prestel"});
    ASSERT_TRUE(RunUntil([&] { return board.Last() == "as8\r"; }));
    EXPECT_EQ(w.g.STprg, stprg::kFirstScreen) << "the ANSI screen is still awaited";
    EXPECT_EQ(w.g.nextgraf, BuildScreenConfig(w.g, w.WindowFontSize()));

    std::string reference;
    for (const auto& blocks : Splits(kAnsiScreen)) {
        SCOPED_TRACE(blocks.size() == 2 ? "cut at " + std::to_string(blocks[0].size()) : std::to_string(blocks.size()));
        w.vt.VtReset();
        w.vt.VtWelcome(0);
        w.g.STprg = stprg::kFirstScreen;
        w.g.nextgraf = BuildScreenConfig(w.g, w.WindowFontSize());
        Feed(blocks);
        EXPECT_EQ(w.g.STprg, stprg::kOpen);
        EXPECT_TRUE(w.g.nextgraf.empty()) << "the emulation stays: nothing is pending";
        EXPECT_EQ(w.g.emulation, 1);
        if (reference.empty()) reference = VtPage();
        EXPECT_EQ(VtPage(), reference);
    }
    EXPECT_EQ(reference.rfind("ZUDUZE Centro", 0), 0u);
    EXPECT_EQ(reference.find("ciarpame"), std::string::npos);
    Settle(50);
    EXPECT_EQ(board.Last(), "as8\r") << "one answer for one Prestel screen";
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
        SwitchEmulation(w, to);
        ASSERT_TRUE(RunUntil([&] { return board.Last().size() >= c.request.size(); }));
        EXPECT_EQ(board.Last(), c.request);
        EXPECT_EQ(w.g.graphicsSwitchSent, 1);
        EXPECT_EQ(w.Label1->text(), QStringLiteral(" Cambio grafica in corso"));

        const std::string before = c.from == 0 ? CeptPage() : VtPage();
        w.conn.DataArrival(c.blocks[0]);
        EXPECT_EQ(w.g.graphicsSwitchSent, 0);
        EXPECT_EQ(c.from == 0 ? CeptPage() : VtPage(), before) << "held back until the new first screen";
        EXPECT_EQ(w.g.emulation, c.from);
        Feed({c.blocks.begin() + 1, c.blocks.end()});

        EXPECT_EQ(w.g.emulation, to);
        EXPECT_TRUE(w.g.nextgraf.empty());
        EXPECT_TRUE(w.conn.switchRemainder.empty());
        const std::string oldPage = c.from == 0 ? CeptPage() : VtPage();
        const std::string newPage = c.from == 0 ? VtPage() : CeptPage();
        EXPECT_NE(oldPage.find(c.oldShows), std::string::npos) << oldPage;
        EXPECT_EQ(newPage.rfind(c.newShows, 0), 0u) << newPage;
        EXPECT_EQ(newPage.find(c.newLacks), std::string::npos) << newPage;
        EXPECT_TRUE(w.Label1->text().isEmpty()) << "the status line is normal again";
        tty_.reset();
    }
}

TEST_F(DataPathTest, TextThatNeverReachesItsMarkerIsHeldWithinBounds) {
    std::mt19937 rng(7);
    std::string noise(8192, ' ');
    auto refill = [&] {
        for (char& ch : noise) {
            ch = static_cast<char>(rng());
            if (ch == '\x0c' || ch == '\x1b') ch = 'x';
        }
    };
    TTY& w = Start(0);
    w.g.STprg = stprg::kFirstScreen;
    for (int i = 0; i < 256; ++i) {
        refill();
        w.conn.DataArrival(noise);
        ASSERT_LE(w.g.scanBuffer.size(), Connection::kMaxHeldText);
    }
    EXPECT_EQ(w.g.STprg, stprg::kFirstScreen);
    w.conn.DataArrival("\x0c\rPRIMA");
    EXPECT_EQ(w.g.STprg, stprg::kOpen);

    w.g.nextgraf = BuildScreenConfig(w.g, w.WindowFontSize());
    w.g.nextgraf[2] = '1';
    for (int i = 0; i < 256; ++i) {
        refill();
        w.conn.DataArrival(noise);
        ASSERT_LE(w.conn.switchRemainder.size(), Connection::kMaxHeldText);
    }
    EXPECT_EQ(w.g.emulation, 0);
    w.conn.DataArrival("\x14\x1b[2J\x1b[1;1HDOPO");
    EXPECT_EQ(w.g.emulation, 1);
    EXPECT_EQ(VtPage().rfind("DOPO", 0), 0u);
}

TEST_F(DataPathTest, TypedTextIsEchoedAndSentByLinesOrIn512s) {
    TTY& w = Start(0);
    const std::string idle = CeptPage();
    w.conn.SendBuffered("abc\r");
    EXPECT_EQ(CeptPage(), idle) << "nothing is echoed while not connected";
    EXPECT_TRUE(w.g.sendBuffer.empty());
    EXPECT_FALSE(w.Timer5.Enabled());

    OpenLine();
    w.conn.DataArrival("\x0c");
    for (const char* k : {"a", "b", "c"}) w.conn.SendBuffered(k);
    Settle(30);
    EXPECT_EQ(board.Last(), "");
    EXPECT_EQ(CeptPage().rfind("abc", 0), 0u) << "echoed as typed";
    EXPECT_FALSE(w.Timer5.Enabled());
    w.conn.SendBuffered("\r");
    ASSERT_TRUE(RunUntil([&] { return board.Last() == "abc\r"; }));
    EXPECT_TRUE(w.Timer5.Enabled());
    EXPECT_TRUE(w.g.sendBuffer.empty());

    for (int i = 0; i < 600; ++i) w.conn.SendBuffered(std::string(1, static_cast<char>('A' + i % 26)));
    ASSERT_TRUE(RunUntil([&] { return board.Last().size() >= 4 + 512; }));
    Settle(50);
    EXPECT_EQ(board.Last().size(), 4u + 512u) << "one chunk of 512, the rest waits";
    EXPECT_EQ(w.g.sendBuffer.size(), 88u);
}

TEST_F(DataPathTest, SentAtOnceReplacesOrAppendsToTheBuffer) {
    TTY& w = Start(0);
    OpenLine();
    w.g.sendBuffer = "xy";
    EXPECT_TRUE(w.conn.SendAtOnce("\x1b&4\r", true));
    ASSERT_TRUE(RunUntil([&] { return board.Last() == "xy\x1b&4\r"; }));
    w.g.sendBuffer = "zz";
    EXPECT_TRUE(w.conn.SendAtOnce("*#\r"));
    ASSERT_TRUE(RunUntil([&] { return board.Last() == "xy\x1b&4\r*#\r"; }));
    EXPECT_TRUE(w.g.sendBuffer.empty());
    w.conn.Close();
    EXPECT_FALSE(w.conn.SendAtOnce("PST\r"));
    EXPECT_TRUE(w.g.sendBuffer.empty());
}

TEST_F(DataPathTest, KeepAliveWhileOpenAndStopsOnceTheLineIsGone) {
    TTY& w = Start(0);
    OpenLine();
    w.Timer2.SetEnabled(true);
    w.Timer2.Tick();
    ASSERT_TRUE(RunUntil([&] { return board.Last() == "\x85"; }));
    EXPECT_TRUE(w.Timer2.Enabled());

    board.server.Close(0);
    ASSERT_TRUE(RunUntil([&] { return w.g.STprg == stprg::kIdle; }));
    EXPECT_FALSE(w.Timer2.Enabled());
    w.Timer2.SetEnabled(true);
    w.Timer2.Tick();
    EXPECT_FALSE(w.Timer2.Enabled()) << "not open: the timer turns itself off";
    EXPECT_EQ(dialogsSeen, std::vector<std::string>{"zuduze::Form7"});
}

TEST_F(DataPathTest, FailedWriteDropsTheLineAndShowsForm7AtItsPlace) {
    const std::vector<std::function<void(TTY&)>> writes = {
        [](TTY& w) { w.conn.SendBuffered("riga\r"); },
        [](TTY& w) { w.conn.SendBuffered(std::string(512, 'x')); },
        [](TTY& w) {
            w.Timer2.SetEnabled(true);
            w.Timer2.Tick();
        },
        [](TTY& w) { SwitchEmulation(w, 1); },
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
        EXPECT_EQ(w.g.localDisconnect, 1);
        EXPECT_EQ(w.g.graphicsSwitchSent, 0);
        EXPECT_EQ(w.Command2->text(), Shown("&Conn"));
        EXPECT_FALSE(w.Timer2.Enabled());
        EXPECT_EQ(TraceCount("Disc forzata"), 1);
        tty_.reset();
    }
}

TEST_F(DataPathTest, BoardClosingShowsForm7CentredAndTheWindowGoesIdle) {
    TTY& w = Connected(0);
    WatchForm7();
    w.Label2[0]->setStyleSheet(QStringLiteral("color: rgb(0,0,0);"));
    w.Timer2.SetEnabled(true);
    w.g.graphicsSwitchSent = 1;
    board.server.Close(0);
    ASSERT_TRUE(RunUntil([&] { return w.g.STprg == stprg::kIdle; }));
    EXPECT_EQ(dialogsSeen, std::vector<std::string>{"zuduze::Form7"});
    EXPECT_TRUE(form7Centred);
    EXPECT_EQ(w.Command2->text(), Shown("&Conn"));
    EXPECT_EQ(w.g.graphicsSwitchSent, 0) << "a later emulation change is possible";
    EXPECT_TRUE(w.Label2[0]->styleSheet().contains(QStringLiteral("rgb(128,128,128)")));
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
