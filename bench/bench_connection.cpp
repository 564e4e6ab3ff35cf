// The connection's speed on loopback: "&Conn" to the open line against the
// demo board (the step machine's own 10 ms ticks included, over a host without
// a window), and 10 MB of board output from the socket to the screen in each
// emulation, against the same bytes handed to the decoder alone.
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <thread>

#include "app/inet.h"
#include "screen/decoder.h"
#include "bench/bench_window.h"
#include "dialogs/modal.h"
#include "tests/fake_connection_host.h"

namespace {

using zuduze::TTY;
namespace stprg = zuduze::stprg;
namespace stcon = zuduze::stcon;

constexpr size_t kStreamBytes = 10u << 20;

using zuduze::bench::Window;

// The demo board on free loopback ports.
struct DemoBoard {
    DemoBoard() {
        {
            QTcpServer a, b;
            a.listen(QHostAddress::LocalHost, 0);
            b.listen(QHostAddress::LocalHost, 0);
            boardPort = a.serverPort();
            pagePort = b.serverPort();
        }
        proc.start(QCoreApplication::applicationDirPath() + "/../tools/board/zuduze-board",
                   {"--board-port", QString::number(boardPort), "--page-port", QString::number(pagePort)});
        std::string out;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 5000 && out.find("pronta") == std::string::npos && proc.state() != QProcess::NotRunning) {
            proc.waitForReadyRead(100);
            out += proc.readAllStandardOutput().toStdString();
        }
        ready = out.find("pronta") != std::string::npos;
    }
    ~DemoBoard() {
        proc.terminate();
        if (!proc.waitForFinished(2000)) proc.kill();
    }
    QProcess proc;
    int boardPort = 0, pagePort = 0;
    bool ready = false;
};

void BM_ConnToOpen(benchmark::State& state) {
    DemoBoard board;
    if (!board.ready) {
        state.SkipWithError("demo board not available");
        return;
    }
    // The connection alone: its host draws nothing and answers no dialog.
    zuduze::test::FakeConnectionHost h;
    h.conn.addressHost = "127.0.0.1:" + std::to_string(board.pagePort);
    h.conn.boardPort = board.boardPort;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        h.conn.Command2Click();
        while (h.g.STprg != stprg::kOpen && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.SetIterationTime(static_cast<double>(t.nsecsElapsed()) / 1e9);
        if (h.g.STprg != stprg::kOpen) {
            state.SkipWithError("no connection");
            break;
        }
        // Step 7 finishes the opening before the next round.
        while (h.conn.STcon != stcon::kOpen && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        h.conn.localDisconnect = 1;
        h.conn.Disconnect();
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_ConnToOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// About 1 KB, like a board menu page: coloured bars, mosaics, double height, flash.
std::string CeptPage(int n) {
    std::string s = "\x0c";
    auto row = [&s](std::string cells) {
        cells.resize(40, ' ');
        s += cells;
    };
    row("\x1b" "D\x1b]\x1bG\x1bM  ZUDUZE  Servizi in linea " + std::to_string(n % 100));
    row("");
    for (int i = 0; i < 3; ++i) {
        std::string banner = std::string("\x1b") + static_cast<char>('Q' + i) + "\x1b^";
        for (int c = 0; c < 36; ++c) banner += "\x7F\x6A\x35\x2C"[(c + i) % 4];
        row(banner);
    }
    for (int i = 0; i < 9; ++i)
        row(std::string("\x1b") + static_cast<char>('A' + i % 6) + "\x1b]\x1bG " + std::to_string(i + 1) +
            "  Voce di menu numero " + std::to_string(i + 1) + " \x1b\\");
    for (int i = 0; i < 8; ++i) row(std::string(i < 2 ? "\x1b" "C\x1bH" : "\x1b" "F") + "Testo della pagina, riga " + std::to_string(i + 1));
    row("\x1b" "BScelta: \x1bXsegreto\x1bG  0 = indice");
    return s;
}

// One full ANSI screen as a full-screen program draws it: positioning, erase,
// attributes every few characters.
std::string AnsiScreen(int n) {
    static const char* const kSgr[] = {"\x1b[0m", "\x1b[1m", "\x1b[0;7m", "\x1b[4m", "\x1b[0m", "\x1b[5m", "\x1b[1;4m"};
    std::string s = "\x1b[H";
    for (int row = 1; row <= 24; ++row) {
        s += "\x1b[" + std::to_string(row) + ";1H\x1b[K";
        for (int col = 0; col < 72; col += 8) {
            s += kSgr[(row + col / 8 + n) % 7];
            s += "campo ";
            s += static_cast<char>('A' + (row + col + n) % 26);
        }
        s += "\x1b[0m\x1b[" + std::to_string(row) + ";74H\x1b[K\x1b[C" + std::to_string(row);
    }
    return s + "\x1b[24;1H";
}

std::string Stream(int16_t emulation) {
    std::string s;
    s.reserve(kStreamBytes + 4096);
    for (int n = 0; s.size() < kStreamBytes; ++n) s += emulation == 0 ? CeptPage(n) : AnsiScreen(n);
    s.resize(kStreamBytes);
    return s;
}

// A plain loopback sender on its own thread: accepts once, writes everything, closes.
class Sender {
public:
    explicit Sender(const std::string& bytes) : bytes_(bytes) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 1);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        thread_ = std::thread([this] {
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            size_t at = 0;
            while (at < bytes_.size()) {
                const ssize_t n = ::send(c, bytes_.data() + at, bytes_.size() - at, MSG_NOSIGNAL);
                if (n <= 0) break;
                at += static_cast<size_t>(n);
            }
            ::close(c);
        });
    }
    ~Sender() {
        ::shutdown(fd_, SHUT_RDWR);
        thread_.join();
        ::close(fd_);
    }
    int port = 0;

private:
    const std::string& bytes_;
    int fd_ = -1;
    std::thread thread_;
};

// Socket to screen: every block through the data path (notification step,
// decoder), with and without recording into the capture file.
void BM_SocketToScreen(benchmark::State& state) {
    const auto emulation = static_cast<int16_t>(state.range(0));
    const bool recording = state.range(1) != 0;
    const std::string bytes = Stream(emulation);
    Window win;
    win.Emulation(emulation);
    TTY& w = *win.w;
    const QString capture = QString::fromStdString(w.BesideMemo(".cap"));
    if (recording) w.ToggleRecording();
    size_t blocks = 0;
    for (auto _ : state) {
        Sender sender(bytes);
        size_t got = 0;
        w.conn.IPPort1.onDataArrival = [&](const std::string& text) {
            got += text.size();
            ++blocks;
            w.conn.DataArrival(text);
        };
        w.conn.STcon = stcon::kOpen;
        w.conn.IPPort1.SetHostAddress("127.0.0.1");
        w.conn.IPPort1.SetRemotePort(sender.port);
        QElapsedTimer t;
        t.start();
        w.conn.IPPort1.SetConnected(true);
        w.g.STprg = stprg::kOpen;
        while ((got < bytes.size() || w.conn.DecoderQueued()) && t.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.SetIterationTime(static_cast<double>(t.nsecsElapsed()) / 1e9);
        w.conn.IPPort1.SetConnected(false);
        w.g.STprg = stprg::kIdle;
        // Closed and begun afresh, so every iteration writes a new file.
        w.conn.recorder.SetOn(false);
        if (recording && QFileInfo(capture).size() < static_cast<qint64>(bytes.size()))
            state.SkipWithError("the capture file misses bytes");
        QFile::remove(capture);
        w.conn.recorder.SetOn(recording);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    state.counters["blocks"] = static_cast<double>(blocks) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SocketToScreen)
    ->ArgNames({"emulation", "recording"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The same bytes straight into the decoder of the same window, in 64 KB blocks.
void BM_DecoderAlone(benchmark::State& state) {
    const auto emulation = static_cast<int16_t>(state.range(0));
    const std::string bytes = Stream(emulation);
    Window win;
    win.Emulation(emulation);
    TTY& w = *win.w;
    w.g.STprg = stprg::kOpen;
    std::string block;
    for (auto _ : state) {
        for (size_t at = 0; at < bytes.size(); at += 65536) {
            block.assign(bytes, at, 65536);
            int16_t mode = 0;
            w.DecoderFor(zuduze::EmulationFromStored(emulation)).Write(mode, block);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_DecoderAlone)->ArgName("emulation")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// Small blocks, as a board sends while a person reads: 1 KB at a time through
// the data path, so that a per-block cost of recording would show.
void BM_DataPathSmallBlocks(benchmark::State& state) {
    const auto emulation = static_cast<int16_t>(state.range(0));
    const bool recording = state.range(1) != 0;
    const std::string bytes = Stream(emulation).substr(0, 2 * 1024 * 1024);
    Window win;
    win.Emulation(emulation);
    TTY& w = *win.w;
    if (recording) w.ToggleRecording();
    w.g.STprg = stprg::kOpen;
    for (auto _ : state) {
        for (size_t at = 0; at < bytes.size(); at += 1024) w.conn.DataArrival(bytes.substr(at, 1024));
        w.conn.recorder.SetOn(false);
        QFile::remove(QString::fromStdString(w.BesideMemo(".cap")));
        w.conn.recorder.SetOn(recording);
    }
    w.g.STprg = stprg::kIdle;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_DataPathSmallBlocks)
    ->ArgNames({"emulation", "recording"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
