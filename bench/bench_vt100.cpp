// VT100 decoder throughput into the real backing image at 12 points: plain text
// with scrolling, an application-style screen stream, and a full repaint.
#include <benchmark/benchmark.h>

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>

#include "core/state.h"
#include "screen/decoder_host.h"
#include "screen/image_dc.h"
#include "vt100/vt100.h"

// Heap allocations, counted so that a run can show there are none per byte.
static std::atomic<long> g_allocations{0};
void* operator new(std::size_t n) {
    ++g_allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using zuduze::Emulation;
using zuduze::Vt100;
namespace stprg = zuduze::stprg;

class BenchHost : public zuduze::DecoderHost {
public:
    BenchHost() {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(ZZ_SOURCE_DIR "/resources/TAV_CEPT.TTF"));
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        QFont font(families.isEmpty() ? QString() : families.first());
        font.setPointSizeF(12);
        const QFontMetricsF m(font);
        g.emulation = Emulation::Vt100;
        g.STprg = stprg::kOpen;
        g.cellWidth = static_cast<int16_t>(std::lround(m.horizontalAdvance(QLatin1Char('M'))));
        g.cellHeight = static_cast<int16_t>(std::lround(m.height()));
        g.screenTop = 30;
        dc.SetCellFont(font, g.cellWidth, g.cellHeight, g.screenTop);
        dc.Resize(80 * g.cellWidth, g.screenTop + 24 * g.cellHeight, 0);
    }
    zuduze::Globals g;
    zuduze::ImageDc dc;
    bool minimized = false;
    zuduze::Globals& G() override { return g; }
    zuduze::Gdi& Dc() override { return dc; }
    bool IsMinimized() const override { return minimized; }
    void Beep() override {}
    void SetScreen() override {}
    void SetTimer1(bool) override {}
    bool Timer1Enabled() const override { return false; }
};

constexpr std::size_t kMegabyte = 1 << 20;

std::string PlainLines() {
    std::string s;
    s.reserve(kMegabyte + 100);
    for (int n = 0; s.size() < kMegabyte; ++n) {
        std::string line = "Riga " + std::to_string(n) + ": il messaggio della bacheca continua fino al margine ";
        line.resize(80, '.');
        s += line + "\r\n";
    }
    return s;
}

// One screen as a full-screen program draws it: positioning, erase, SGR every few characters.
std::string ApplicationScreen() {
    static const char* const kSgr[] = {"\x1b[0m", "\x1b[1m", "\x1b[0;7m", "\x1b[4m", "\x1b[0m", "\x1b[5m", "\x1b[1;4m"};
    std::string s = "\x1b[H";
    for (int row = 1; row <= 24; ++row) {
        s += "\x1b[" + std::to_string(row) + ";1H\x1b[K";
        for (int col = 0; col < 72; col += 8) {
            s += kSgr[(row + col / 8) % 7];
            s += "campo ";
            s += static_cast<char>('A' + (row + col) % 26);
        }
        s += "\x1b[0m\x1b[" + std::to_string(row) + ";74H\x1b[K\x1b[C" + std::to_string(row);
    }
    return s + "\x1b[24;1H";
}

void Report(benchmark::State& state, std::size_t bytesPerIteration, long allocationsBefore) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytesPerIteration));
    const double megabytes = static_cast<double>(state.iterations() * bytesPerIteration) / kMegabyte;
    state.counters["allocs_per_MB"] = static_cast<double>(g_allocations - allocationsBefore) / megabytes;
}

// 1 MB of 80-column lines, scrolling all the way, in blocks of state.range(0) bytes.
void BM_VtWritePlainText(benchmark::State& state) {
    BenchHost host;
    host.minimized = state.range(1) != 0;
    Vt100 vt(host);
    vt.VtReset();
    const std::string text = PlainLines();
    const auto block = static_cast<std::size_t>(state.range(0));
    std::string piece;
    piece.reserve(block);
    const long before = g_allocations;
    for (auto _ : state) {
        for (std::size_t at = 0; at < text.size(); at += block) {
            piece.assign(text, at, block);
            int16_t mode = 0;
            vt.VtWrite(mode, piece);
            host.dc.Flush();  // each block's cells reach the image
        }
    }
    Report(state, text.size(), before);
}
BENCHMARK(BM_VtWritePlainText)
    ->ArgNames({"block", "minimised"})
    ->Args({1 << 20, 0})
    ->Args({4096, 0})
    ->Args({512, 0})
    ->Args({1 << 20, 1})
    ->Unit(benchmark::kMillisecond);

// Application screens, one screen per block.
void BM_VtWriteApplicationScreens(benchmark::State& state) {
    BenchHost host;
    host.minimized = state.range(0) != 0;
    Vt100 vt(host);
    vt.VtReset();
    const std::string screen = ApplicationScreen();
    std::string piece;
    piece.reserve(screen.size());
    const long before = g_allocations;
    for (auto _ : state) {
        piece = screen;
        int16_t mode = 0;
        vt.VtWrite(mode, piece);
        host.dc.Flush();
    }
    Report(state, screen.size(), before);
}
BENCHMARK(BM_VtWriteApplicationScreens)->ArgName("minimised")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A full repaint of a screen where every row mixes attributes.
void BM_VtRepaintMixed(benchmark::State& state) {
    BenchHost host;
    Vt100 vt(host);
    vt.VtReset();
    std::string screen = ApplicationScreen();
    int16_t mode = 0;
    vt.VtWrite(mode, screen);
    const long before = g_allocations;
    for (auto _ : state) {
        host.dc.ForgetDrawn();  // every cell drawn again, not only those that changed
        vt.VtRepaint();
        host.dc.Flush();
    }
    state.counters["allocs_per_repaint"] =
        static_cast<double>(g_allocations - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_VtRepaintMixed)->Unit(benchmark::kMicrosecond);

}  // namespace
