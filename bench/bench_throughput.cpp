// Board output to the screen through the real main window: stream files (or
// random bytes) fed to the data path block by block as the socket delivers them,
// the event loop (and so painting) run between blocks, and the longest wait for
// a turn of it; optionally xterm.js headless on the same files in the same run,
// for the ratio. Also the full repaint of each emulation.

// Usage:
//   bench_throughput [--xterm DIR] [--block BYTES] [--runs N] [--random MB] [--whole] STREAM...
//
// A stream whose name starts with "cept" is decoded as CEPT, any other as VT100.
// --random adds two streams of uniform random bytes made here, cept_random and
// vt_random (what a broken or hostile board sends). Each stream also reports the
// longest time the event loop went without a turn while it was fed; --whole
// decodes each block in one go, for comparison.
// Without QT_QPA_PLATFORM the offscreen platform is given a 1920 x 1080 screen.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/inet.h"
#include "bench/bench_window.h"
#include "dialogs/modal.h"

namespace {

using zuduze::TTY;

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The window at 12 points in the emulation, idle while it lays out, then
// open to the board as after a connection.
struct Window : zuduze::bench::Window {
    void Emulation(int16_t e) {
        w->g.STprg = zuduze::stprg::kIdle;
        zuduze::bench::Window::Emulation(e);
        w->g.STprg = zuduze::stprg::kOpen;
        w->conn.STcon = zuduze::stcon::kOpen;
    }
};

// The longest time between two turns of the event loop, seen by a 1 ms timer.
class TurnGap {
public:
    TurnGap() {
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (last_.isValid()) longestNs_ = std::max(longestNs_, last_.nsecsElapsed());
            last_.restart();
        });
        timer_.start();
    }
    double LongestMs() const { return static_cast<double>(longestNs_) / 1e6; }

private:
    QTimer timer_;
    QElapsedTimer last_;
    qint64 longestNs_ = 0;
};

std::string RandomBytes(size_t n) {
    std::string s(n, '\0');
    uint64_t x = 0x9E3779B97F4A7C15ull;
    for (char& c : s) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        c = static_cast<char>(x >> 24);
    }
    return s;
}

// Seconds to push the whole stream through the data path. Each block comes
// from a queued call, as the socket delivers it. The data path may leave part
// of a block for later turns of the event loop; the socket holds the next
// block back meanwhile, and so does this loop.
double Feed(TTY& w, const std::string& bytes, size_t block, double* longestGapMs) {
    TurnGap gap;
    QElapsedTimer t;
    t.start();
    for (size_t at = 0; at < bytes.size(); at += block) {
        QMetaObject::invokeMethod(
            &w, [&w, &bytes, at, block] { w.conn.DataArrival(bytes.substr(at, block)); }, Qt::QueuedConnection);
        do QCoreApplication::processEvents();
        while (w.conn.DecoderQueued());
    }
    QCoreApplication::processEvents();
    const double seconds = static_cast<double>(t.nsecsElapsed()) / 1e9;
    *longestGapMs = std::max(*longestGapMs, gap.LongestMs());
    return seconds;
}

// Microseconds of one repaint of the current page; "all" makes every cell be drawn.
double RepaintMicros(TTY& w, bool all) {
    constexpr int kRounds = 200;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < kRounds; ++i) {
        if (all) w.Image().ForgetDrawn();
        w.Repaint();
        w.Image().Flush();
    }
    const double us = static_cast<double>(t.nsecsElapsed()) / 1e3 / kRounds;
    QCoreApplication::processEvents();
    return us;
}

double XtermMBs(const QString& dir, const QString& stream, int runs) {
    QProcess node;
    node.start(QStringLiteral("node"), {dir + "/xterm_bench.js", stream, QString::number(runs)});
    if (!node.waitForFinished(600000)) return 0;
    const QString out = QString::fromUtf8(node.readAllStandardOutput());
    const auto m = QRegularExpression(QStringLiteral("median ([0-9.]+) MB/s")).match(out);
    return m.hasMatch() ? m.captured(1).toDouble() : 0;
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryFile screens(QDir::tempPath() + "/zz_screens_XXXXXX.json");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        // The default offscreen screen is 800 x 600, which caps the cell size.
        screens.open();
        screens.write(R"({"screens":[{"name":"bench","x":0,"y":0,"width":1920,"height":1080,"dpi":96,"dpr":1}]})");
        screens.flush();
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens.fileName()).toLocal8Bit());
    }
    QApplication app(argc, argv);
    QString xtermDir;
    size_t block = 65536;
    int runs = 3;
    size_t randomBytes = 0;
    bool whole = false;
    std::vector<QString> streams;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--xterm" && i + 1 < args.size())
            xtermDir = args[++i];
        else if (args[i] == "--block" && i + 1 < args.size())
            block = std::max(1, args[++i].toInt());
        else if (args[i] == "--runs" && i + 1 < args.size())
            runs = std::max(1, args[++i].toInt());
        else if (args[i] == "--whole")
            whole = true;
        else if (args[i] == "--random" && i + 1 < args.size())
            randomBytes = static_cast<size_t>(std::max(0.0, args[++i].toDouble()) * 1e6);
        else
            streams.push_back(args[i]);
    }
    if (randomBytes > 0) {
        streams.push_back(QStringLiteral("cept_random"));
        streams.push_back(QStringLiteral("vt_random"));
    }
    if (streams.empty()) {
        std::fprintf(stderr, "usage: bench_throughput [--xterm DIR] [--block BYTES] [--runs N] [--random MB] [--whole] STREAM...\n");
        return 2;
    }

    Window win;
    TTY& w = *win.w;
    if (whole) w.conn.decodeBudgetMs = std::numeric_limits<int>::max();
    for (const QString& path : streams) {
        const bool generated = randomBytes > 0 && (path == "cept_random" || path == "vt_random");
        std::string bytes;
        if (generated) {
            bytes = RandomBytes(randomBytes);
        } else {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
                return 1;
            }
            const QByteArray raw = f.readAll();
            bytes.assign(raw.constData(), static_cast<size_t>(raw.size()));
        }
        const QString name = QFileInfo(path).fileName();
        const int16_t emulation = name.startsWith(QStringLiteral("cept")) ? 0 : 1;
        win.Emulation(emulation);
        const QScreen* s = w.screen();
        std::printf("%s: screen %dx%d dpr %.2g, cells %dx%d px (%.4g pt), window %dx%d, blocks of %zu bytes\n",
                    qPrintable(name), s->geometry().width(), s->geometry().height(), w.devicePixelRatioF(),
                    w.g.cellWidth, w.g.cellHeight, w.WindowFontSize(), w.width(), w.height(), block);
        std::vector<double> ours, theirs;
        double longestGapMs = 0;
        // Interleaved, so that both sides see the same machine load.
        for (int round = 0; round < 2; ++round) {
            for (int r = 0; r < runs; ++r)
                ours.push_back(static_cast<double>(bytes.size()) / Feed(w, bytes, block, &longestGapMs) / 1e6);
            if (!xtermDir.isEmpty() && !generated) theirs.push_back(XtermMBs(xtermDir, path, runs));
        }
        const double mine = Median(ours);
        std::printf("  zuduze     %8.1f MB/s", mine);
        if (emulation == 0 && !generated) {
            const auto pages = std::count(bytes.begin(), bytes.end(), '\x0c');
            std::printf("  (%.0f pages/s)", mine * 1e6 / static_cast<double>(bytes.size()) * static_cast<double>(pages));
        }
        std::printf("\n  event loop %8.1f ms at most between two turns\n", longestGapMs);
        if (!theirs.empty()) {
            const double xterm = Median(theirs);
            std::printf("  xterm.js   %8.1f MB/s  (headless, 64 KB blocks)\n  ratio      %8.2f x\n", xterm,
                        xterm > 0 ? mine / xterm : 0.0);
        }
        std::printf("  repaint    %8.1f us (changed cells), %.1f us (every cell drawn)\n", RepaintMicros(w, false),
                    RepaintMicros(w, true));
        std::fflush(stdout);
    }
    return 0;
}
