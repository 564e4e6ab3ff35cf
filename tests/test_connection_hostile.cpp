// Hostile services and telnet peers over a real loopback socket, one row
// each: negotiation without end, a huge subnegotiation, IAC at every block
// end, option storms, a peer that never reads, a reset in the middle of a
// page, and a thousand calls to the demo board's service mode. Every row: the
// window keeps answering, memory stays put (descriptors too, over the
// calls), the line ends in a known state.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include "tests/board_process.h"
#include "tests/test_connection_fixture.h"

namespace zuduze::test {
namespace {

constexpr char IAC = '\xff';

// Under AddressSanitizer freed memory waits in quarantine: the resident size
// says nothing about what the program keeps, so it is not measured there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryMeasured = false;
#else
constexpr bool kMemoryMeasured = true;
#endif

// Open descriptors, without the event loops' own eventfds: the name lookup's
// pooled threads bring theirs and take them away again by themselves.
int OpenFds() {
    int n = 0;
    for (const QFileInfo& fi : QDir("/proc/self/fd").entryInfoList(QDir::NoDotAndDotDot | QDir::AllEntries))
        if (!fi.symLinkTarget().contains(QLatin1String("anon_inode"))) ++n;
    return n;
}

long RssKb() {
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

std::string Times(int n, const std::string& s) {
    std::string out;
    out.reserve(s.size() * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

std::string Three(char verb, char option) { return {IAC, verb, option}; }

class HostileTest : public ConnTest {
protected:
    // Pumps until pred holds, noting the longest turn of the event loop.
    bool Drive(const std::function<bool()>& pred, int ms) {
        QElapsedTimer t;
        t.start();
        while (!pred()) {
            if (t.elapsed() > ms) return false;
            QElapsedTimer turn;
            turn.start();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            // What the program's own loop would delete (closed sockets) goes here too.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (tty_ && tty_->Timer6.Enabled()) tty_->Timer6.Tick();
            longestTurnMs = std::max<qint64>(longestTurnMs, turn.elapsed());
        }
        return true;
    }
    // A window on the service peer here, telnet on, the line open.
    TTY& Connected() {
        TTY& w = Start(0);
        w.conn.SetRoute({"ostile", "127.0.0.1", board.server.Port(), BoardProfile::Service, true, Emulation::Prestel});
        w.conn.Command2Click();
        EXPECT_TRUE(Drive([&] { return w.conn.STcon == stcon::kOpen; }, 3000)) << Trace();
        return w;
    }
    QTcpSocket* Peer() { return board.server.Peer(board.server.Accepted() - 1); }
    std::string Answers() { return board.Last(); }
    bool Shows(const std::string& text) { return CeptPage().find(text) != std::string::npos; }

    qint64 longestTurnMs = 0;
};

TEST_F(HostileTest, EachPeer) {
    board.greeting.clear();
    struct Row {
        const char* name;
        // Runs the peer against the window; false when the window did not
        // end where it should. The checks below run after each.
        std::function<bool()> run;
    };
    const std::vector<Row> rows = {
        {"IAC sequences without end",
         [this] {
             TTY& w = Connected();
             // 8 MB of commands and refused requests, then a page.
             Peer()->write(QByteArray::fromStdString(
                 Times(1 << 20, std::string{IAC, '\xf1'} + Three('\xfd', '\x18') + std::string{IAC, '\xf9'})));
             Peer()->write("\x0c" "DOPO");
             const bool shown = Drive([&] { return Shows("DOPO"); }, 20000);
             // One refusal, however often it was asked.
             return shown && Answers() == Three('\xfc', '\x18') && w.g.STprg == stprg::kOpen;
         }},
        {"a subnegotiation of 1 MB",
         [this] {
             TTY& w = Connected();
             Peer()->write(QByteArray::fromStdString(std::string{IAC, '\xfa', '\x18'} +
                                                       Times(1 << 18, std::string("ab") + IAC + IAC) +
                                                       std::string{IAC, '\xf0'} + "\x0c" "PAGINA"));
             const bool shown = Drive([&] { return Shows("PAGINA"); }, 10000);
             return shown && !Shows("ab") && Answers().empty() && w.g.STprg == stprg::kOpen;
         }},
        {"IAC at every block end",
         [this] {
             TTY& w = Connected();
             const std::string stream = "\x0c" "A" + std::string{IAC, IAC} + "B" + Three('\xfb', '\x03') +
                                        "C" + Three('\xfd', '\x1f') + "D" + std::string{IAC, '\xfa', '\x1f', '\x00',
                                        '\x50', IAC, '\xf0'} + "FINE";
             for (size_t i = 0; i < stream.size();) {
                 const size_t cut = stream.find(IAC, i + 1);
                 const size_t end = cut == std::string::npos ? stream.size() : cut + 1;
                 board.server.Send(board.server.Accepted() - 1, stream.substr(i, end - i));
                 Drive([] { return false; }, 20);
                 i = end;
             }
             const bool shown = Drive([&] { return Shows("FINE"); }, 3000);
             return shown && Shows("A\xff" "BCDFINE") && Answers() == Three('\xfd', '\x03') + Three('\xfc', '\x1f') &&
                    w.g.STprg == stprg::kOpen;
         }},
        {"DO / DONT and WILL / WONT storms",
         [this] {
             TTY& w = Connected();
             const int n = 20000;
             Peer()->write(QByteArray::fromStdString(
                 Times(n, Three('\xfd', '\x01') + Three('\xfe', '\x01') + Three('\xfb', '\x18') + Three('\xfc', '\x18') +
                              Three('\xfd', '\x00') + Three('\xfe', '\x00')) + "\x0c" "QUIETE"));
             const bool shown = Drive([&] { return Shows("QUIETE"); }, 20000);
             // The refused options once each; binary on and off, once per change.
             const std::string want = Three('\xfc', '\x01') + Three('\xfe', '\x18') +
                                      Times(n, Three('\xfb', '\x00') + Three('\xfc', '\x00'));
             Drive([&] { return Answers().size() >= want.size(); }, 5000);
             return shown && Answers() == want && w.g.STprg == stprg::kOpen;
         }},
        {"a service that never reads",
         [this] {
             TTY& w = Connected();
             Peer()->setReadBufferSize(1);
             Peer()->disconnect();  // the fixture's reader goes too
             const std::string paste(10 * 1024, 'p');
             bool warned = false;
             int64_t mostUnsent = 0;
             for (int i = 0; i < 4000 && w.g.STprg == stprg::kOpen; ++i) {
                 w.conn.SendBuffered(paste);
                 mostUnsent = std::max(mostUnsent, w.conn.IPPort1.Unsent());
                 warned = warned || w.statusLine.Label1->text().contains(QLatin1String("non legge"));
                 Drive([] { return false; }, 1);
             }
             // Told first; then, at the socket's limit, the line is dropped as a failed send is.
             return warned && mostUnsent <= IPPort::kMaxPendingWrite && w.g.STprg == stprg::kIdle;
         }},
        {"a reset in the middle of a page",
         [this] {
             TTY& w = Connected();
             board.server.Send(board.server.Accepted() - 1, "\x0c" "MEZZA PAG");
             Drive([&] { return Shows("MEZZA PAG"); }, 3000);
             Peer()->abort();
             const bool idle = Drive([&] { return w.g.STprg == stprg::kIdle; }, 3000);
             return idle && !dialogsSeen.empty() && dialogsSeen.back() == "zuduze::Form7" &&
                    w.conn.Caption() == "&Conn";
         }},
        {"1000 calls to the demo board's service mode",
         [this] {
             BoardProcess b({"--service", "--telnet"});
             if (!b.ready) return false;
             TTY& w = Start(0);
             w.conn.SetRoute({"demo", "127.0.0.1", b.servicePort, BoardProfile::Service, true, Emulation::Prestel});
             auto call = [&] {
                 w.conn.Command2Click();
                 if (!Drive([&] { return w.conn.STcon == stcon::kOpen && Shows("VALDORIA"); }, 5000)) return false;
                 w.conn.localDisconnect = 1;
                 w.conn.Disconnect();
                 Drive([] { return false; }, 0);
                 return true;
             };
             // The first calls set up what the process keeps for good (resolver, notifiers).
             for (int i = 0; i < 5; ++i)
                 if (!call()) return false;
             Drive([] { return false; }, 200);
             const int fdsBefore = OpenFds();
             const long rssBefore = RssKb();
             for (int i = 0; i < 1000; ++i)
                 if (!call()) return false;
             Drive([] { return false; }, 200);
             const int fdsAfter = OpenFds();
             if (kMemoryMeasured) {
                 EXPECT_LT(RssKb() - rssBefore, 8 * 1024) << "kB grown over the calls";
             }
             EXPECT_LE(fdsAfter, fdsBefore) << "descriptors";
             return fdsAfter <= fdsBefore;
         }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        if (std::string(r.name).find("demo board") != std::string::npos && !BoardBuilt()) continue;
        const long rss = RssKb();
        longestTurnMs = 0;
        dialogsSeen.clear();
        EXPECT_TRUE(r.run()) << Trace().substr(0, 2000);
        // Keys and timers were served throughout.
        EXPECT_LT(longestTurnMs, 500);
        tty_.reset();
        Settle(50);
        // Megabytes went through; nothing of them may stay.
        if (kMemoryMeasured) {
            EXPECT_LT(RssKb() - rss, 64 * 1024) << "kB kept";
        }
    }
}

}  // namespace
}  // namespace zuduze::test
