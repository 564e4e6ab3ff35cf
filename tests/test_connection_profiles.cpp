// The three ways to a board through a real loopback socket, with telnet and
// without, in both emulations: what each key puts on the wire, what the
// screen echoes, keep-alive and switch request, negotiation answered and
// kept off the page, recording and the screen.
#include <QFile>
#include <QTest>
#include <fstream>
#include <iterator>

#include "app/keymap.h"
#include "net/telnet.h"
#include "screen/canvas.h"
#include "tests/test_connection_fixture.h"

namespace zuduze::test {
namespace {

// What a telnet service opens with, and the client's answers to it.
const std::string kAsks = "\xff\xfb\x01\xff\xfd\x18\xff\xfb\x03\xff\xfd\x1f";
const std::string kAnswers = "\xff\xfe\x01\xff\xfc\x18\xff\xfd\x03\xff\xfc\x1f";

class ProfileTest : public ConnTest {
protected:
    size_t Count(const std::string& s, char c) { return static_cast<size_t>(std::count(s.begin(), s.end(), c)); }
    std::string Screen() { return tty_->g.emulation == Emulation::Prestel ? CeptPage() : VtPage(); }
    std::string Wire() { return board.Last(); }
    // Until the peer has received n bytes on the line; what came after `from`.
    std::string WireAfter(size_t from, size_t n) {
        RunUntil([&] { return Wire().size() >= from + n; }, 2000);
        Settle(50);
        return Wire().substr(std::min(from, Wire().size()));
    }
};

TEST_F(ProfileTest, EachProfileOnTheWire) {
    struct Case {
        BoardProfile profile;
        bool telnet;
        Emulation emulation;
    };
    std::vector<Case> cases;
    for (BoardProfile p : {BoardProfile::Page, BoardProfile::Board, BoardProfile::Service})
        for (bool telnet : {false, true})
            for (Emulation e : {Emulation::Prestel, Emulation::Vt100}) cases.push_back({p, telnet, e});

    for (const Case& c : cases) {
        const bool service = c.profile == BoardProfile::Service;
        // A page entry has no telnet: the address page is plain text.
        const bool telnet = c.telnet && c.profile != BoardProfile::Page;
        SCOPED_TRACE(std::string(c.profile == BoardProfile::Page ? "page" : service ? "service" : "board") +
                     (c.telnet ? " telnet" : "") + (c.emulation == Emulation::Vt100 ? " VT100" : " Prestel"));
        TTY& w = Start(StoredValue(c.emulation));
        w.g.functionKeysEnabled = 1;
        w.g.functionKeyTexts[0] = "fk";
        // A service starts with no first screen; a board's comes in its emulation's form.
        std::string page = service ? "\x0cSERVIZIO" : c.emulation == Emulation::Prestel ? "\x0c\rBENVENUTI" : "\x14\x1b[2JBENVENUTI";
        page += "\xff";  // a data byte 255
        board.greeting = telnet ? kAsks + Telnet::Escape(page) : page;
        if (c.profile != BoardProfile::Page) w.conn.SetRoute({"x", "127.0.0.1", board.server.Port(), c.profile, c.telnet, c.emulation});
        w.conn.telnet = c.telnet;
        w.ToggleRecording();
        const size_t pageRequests = web.server.Accepted();

        w.conn.Command2Click();
        ASSERT_TRUE(RunUntil([&] { return w.conn.STcon == stcon::kOpen; })) << Trace();
        ASSERT_EQ(w.g.STprg, stprg::kOpen);
        EXPECT_EQ(web.server.Accepted() - pageRequests, c.profile == BoardProfile::Page ? 1u : 0u);
        if (c.profile == BoardProfile::Page) {
            EXPECT_EQ(web.requests.back(), "GET /ZorazozOzariz/Park/1326/ip.html\n\n");
        }
        // Negotiation answered once, and nothing on the screen or in the recording but the page.
        const std::string hello = WireAfter(0, telnet ? kAnswers.size() : 0);
        EXPECT_EQ(hello, telnet ? kAnswers : std::string()) << "answers";
        EXPECT_TRUE(RunUntil([&] { return Screen().find(service ? "SERVIZIO" : "BENVENUTI") != std::string::npos; }))
            << Screen();
        EXPECT_EQ(Count(Screen(), '\xfb'), 0u);
        size_t at = Wire().size();

        // A typed key: at once and not echoed here (service), or echoed and held to the CR.
        w.keys.KeyPress('q');
        Settle(50);
        EXPECT_EQ(Wire().substr(at), service ? "q" : "");
        EXPECT_EQ(Count(Screen(), 'q'), service ? 0u : 1u);
        if (service) {
            board.server.Send(board.server.Accepted() - 1, "q");  // the service's echo
            RunUntil([&] { return Count(Screen(), 'q') > 0; }, 1000);
            EXPECT_EQ(Count(Screen(), 'q'), 1u) << "echoed once";
        }
        at = Wire().size();
        w.keys.KeyPress(255);
        w.keys.KeyPress('\r');
        w.keys.KeyDown(vk::F1, 0);
        w.keys.KeyDown(vk::F1 + 1, 0);  // F2 is empty
        const std::string ff = telnet ? "\xff\xff" : "\xff";
        const std::string typed = service ? ff + "\r" + "fk" : "q" + ff + "\r";
        EXPECT_EQ(WireAfter(at, typed.size()), typed);
        at = Wire().size();

        // Soft keys send their codes; only the board gets a local CR.
        w.keys.SoftKeyClick(0);
        const std::string afterFk = service ? "" : "fk";  // the board's F1 text went into the buffer
        EXPECT_EQ(WireAfter(at, afterFk.size() + 4), afterFk + "\x1b&4\r");
        at = Wire().size();

        // Keep-alive: the board's, never a service's.
        EXPECT_EQ(w.Timer2.Enabled(), !service);
        w.conn.OnTimer2();
        EXPECT_EQ(WireAfter(at, service ? 0 : 1), service ? "" : "\x85");
        at = Wire().size();

        // Alt+2 / Alt+1: a board is asked; a service is not, and the window switches by itself.
        const Emulation other = Other(c.emulation);
        w.keys.KeyDown(vk::Alt, 0);
        w.keys.KeyDown('1' + StoredValue(other), 0);
        w.keys.KeyUp(vk::Alt, 0);
        const std::string ask = std::string("*#\r") + (other == Emulation::Prestel ? "PST\r" : "AS8\r");
        EXPECT_EQ(WireAfter(at, service ? 0 : ask.size()), service ? "" : ask);
        if (service) {
            EXPECT_TRUE(RunUntil([&] { return w.g.emulation == other && w.g.nextgraf.empty(); }));
            EXPECT_EQ(w.g.graphicsSwitchSent, 0);
        } else {
            EXPECT_EQ(w.g.graphicsSwitchSent, 1);
        }

        // The recording holds the page as the decoder got it: one 255, no negotiation.
        w.ToggleRecording();
        std::ifstream cap(w.BesideMemo(".cap"), std::ios::binary);
        const std::string recorded{std::istreambuf_iterator<char>(cap), std::istreambuf_iterator<char>()};
        EXPECT_NE(recorded.find(page), std::string::npos);
        EXPECT_EQ(recorded.find("\xff\xfb"), std::string::npos);
        EXPECT_EQ(recorded.find("\xff\xff"), std::string::npos);

        tty_.reset();
    }
}

}  // namespace
}  // namespace zuduze::test

namespace zuduze::test {
namespace {

// A board reached straight has no other copy of a page to fall back on: each
// failure goes to Form3, whose "&Riprova" starts from the name lookup again.
using DirectRouteTest = HostTest;

TEST_F(DirectRouteTest, FailuresGoToForm3) {
    int closedPort = 0;
    {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost, 0);
        closedPort = s.serverPort();
    }
    struct Case {
        const char* name;
        std::string host;
        bool useClosedPort;
        std::string greeting;  // of the board peer
        std::vector<int16_t> answers;  // Form3's, then "&Abbandona"
        size_t form3s;
        size_t connects;       // reaching the board peer
    };
    const std::vector<Case> cases = {
        {"a name that does not resolve", "nessuno.invalid", false, "x", {}, 1, 0},
        {"nobody listens", "127.0.0.1", true, "x", {}, 1, 0},
        {"no first screen, retried once", "127.0.0.1", false, "", {Connection::kAnswerRetry}, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeConnectionHost& h = Start();
        board.greeting = c.greeting;
        std::vector<int16_t> statesDuringLookup;
        h.conn.IPPort1.SetForwardLookup([&](const std::string&, IPPort::LookupDone done) {
            statesDuringLookup.push_back(h.g.STprg);
            done("");
        });
        h.conn.SetRoute({"x", c.host, c.useClosedPort ? closedPort : board.server.Port(), BoardProfile::Board, false, Emulation::Prestel});
        h.form3Answers = c.answers;
        const size_t before = board.server.Accepted();
        h.conn.Command2Click();
        const bool ended = RunUntil([&] {
            // No first screen: the wait runs out at once instead of after 100 s.
            if (h.g.STprg == stprg::kFirstScreen && h.timer3.Enabled()) {
                h.conn.waitTicks = 0;
                h.conn.OnTimer3();
            }
            return h.g.STprg == stprg::kIdle && h.conn.STcon != stcon::kStart && !h.timer6.Enabled();
        }, 5000);
        EXPECT_TRUE(ended) << Trace();
        EXPECT_EQ(std::count(h.dialogs.begin(), h.dialogs.end(), "Form3"), static_cast<long>(c.form3s));
        EXPECT_EQ(board.server.Accepted() - before, c.connects);
        EXPECT_EQ(web.server.Accepted(), 0u) << "the address page is never asked for";
        // A name is looked up in the lookup state; a dotted address needs no lookup.
        if (c.host == "nessuno.invalid") {
            EXPECT_EQ(statesDuringLookup, std::vector<int16_t>{stprg::kLookup});
        }
        EXPECT_EQ(h.caption, "&Conn");
    }
}

}  // namespace
}  // namespace zuduze::test
