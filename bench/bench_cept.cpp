// CEPT decoder speed: a realistic full page decoded and drawn into the real
// backing image at 12 points, decoded into the model only, the repaint, and
// the flash tick; also counts heap allocations per call.
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <new>
#include <string>

#include "core/state.h"
#include "cept/cept.h"
#include "screen/image_dc.h"

namespace {

std::atomic<long> allocations{0};

}  // namespace

void* operator new(std::size_t n) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using zuduze::Cept;

// A device context that draws nothing: what the decoder itself costs.
class NullDc : public zuduze::Gdi {
public:
    void TextOut(int, int, const char* text, int length) override { benchmark::DoNotOptimize(text[length - 1]); }
    void SetTextColor(QRgb c) override { fg_ = c; }
    void SetBkColor(QRgb c) override { bg_ = c; }
    void SetBkMode(int) override {}
    void PatBlt(int, int, int, int, uint32_t) override {}
    void FillRect(int, int, int, int) override {}
    void SetFontStyle(bool, bool) override {}
    QRgb TextColor() const override { return fg_; }
    QRgb BkColor() const override { return bg_; }

private:
    QRgb fg_ = 0, bg_ = 0;
};

class BenchHost : public zuduze::DecoderHost {
public:
    explicit BenchHost(bool nullDc = false) : nullDc_(nullDc) {
        QString family;
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(ZZ_SOURCE_DIR "/resources/TAV_CEPT.TTF"));
        if (id >= 0 && !QFontDatabase::applicationFontFamilies(id).isEmpty())
            family = QFontDatabase::applicationFontFamilies(id).first();
        QFont font(family);
        font.setPointSizeF(12);
        const QFontMetrics m(font);
        g.cellWidth = static_cast<int16_t>(qMax(1, m.horizontalAdvance('M')));
        g.cellHeight = static_cast<int16_t>(qMax(1, m.height()));
        g.screenTop = 20;
        dc.SetCellFont(font, g.cellWidth, g.cellHeight, g.screenTop);
        dc.Resize(41 * g.cellWidth, g.screenTop + 24 * g.cellHeight, 0);
    }
    zuduze::Globals g;
    zuduze::ImageDc dc;
    NullDc null;
    bool nullDc_;
    bool timer1 = false;

    zuduze::Globals& G() override { return g; }
    zuduze::Gdi& Dc() override { return nullDc_ ? static_cast<zuduze::Gdi&>(null) : dc; }
    bool IsMinimized() const override { return false; }
    void Beep() override {}
    void SetScreen() override {}
    void SetTimer1(bool on) override { timer1 = on; }
    bool Timer1Enabled() const override { return timer1; }
};

std::string Esc(char letter) { return std::string("\x1B") + letter; }

// About 1 KB, as a board sends a menu page: a double-height title on a
// coloured bar, mosaic banners, a menu with new-background bars, plain text.
std::string PageStream(int flashingRows = 0) {
    std::string s = "\x0C";
    auto row = [&s](std::string cells) {
        cells.resize(40, ' ');
        s += cells;
    };
    row(Esc('D') + Esc(']') + Esc('G') + Esc('M') + "  ZUDUZE  Servizi in linea");
    row("");
    for (int i = 0; i < 3; ++i) {
        std::string banner = Esc(static_cast<char>('Q' + i)) + Esc('^');
        for (int c = 0; c < 36; ++c) banner += "\x7F\x6A\x35\x2C"[(c + i) % 4];
        row(banner);
    }
    for (int i = 0; i < 9; ++i) {
        std::string item = Esc(static_cast<char>('A' + i % 6)) + Esc(']') + Esc('G') + " " + std::to_string(i + 1) +
                           "  Voce di menu numero " + std::to_string(i + 1) + "  " + Esc('\\');
        row(item);
    }
    for (int i = 0; i < 8; ++i) {
        const bool flash = i < flashingRows;
        row((flash ? Esc('C') + Esc('H') : Esc('F')) + "Testo della pagina, riga " + std::to_string(i + 1) + "." +
            (flash ? Esc('I') + "fermo" : std::string()));
    }
    row(Esc('S') + Esc('Z') + std::string(20, '\x7F') + Esc('Y') + std::string(16, '\x23'));
    row(Esc('B') + "Scelta: " + Esc('X') + "segreto" + Esc('G') + "  0 = indice");
    return s;
}

void Report(benchmark::State& state, size_t bytes, long allocs) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["ns/byte"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kIsIterationInvariantRate |
                                                                                   benchmark::Counter::kInvert);
    state.counters["allocs/call"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
}

void DecodeBench(benchmark::State& state, int16_t mode, bool nullDc = false) {
    BenchHost host(nullDc);
    Cept cept(host);
    cept.CeptReset();
    std::string page = PageStream();
    int16_t m = mode;
    cept.CeptWrite(m, page);  // warm the glyph cache and the input buffer
    const long before = allocations.load();
    for (auto _ : state) {
        m = mode;
        cept.CeptWrite(m, page);
        host.dc.Flush();  // the cells reach the image, as at the end of a block
        benchmark::DoNotOptimize(cept.State());
    }
    Report(state, page.size(), allocations.load() - before);
    state.counters["bytes"] = static_cast<double>(page.size());
}

void BM_CeptWriteDrawn(benchmark::State& state) { DecodeBench(state, 0); }
void BM_CeptWriteModelOnly(benchmark::State& state) { DecodeBench(state, 1); }
void BM_CeptWriteDrawnNullDc(benchmark::State& state) { DecodeBench(state, 0, true); }

void BM_CeptRepaint(benchmark::State& state) {
    BenchHost host;
    Cept cept(host);
    cept.CeptReset();
    std::string page = PageStream();
    int16_t mode = 0;
    cept.CeptWrite(mode, page);
    for (auto _ : state) {
        std::string empty;
        mode = 8;
        host.dc.ForgetDrawn();  // every cell drawn again, not only those that changed
        cept.CeptWrite(mode, empty);
        host.dc.Flush();
    }
}

void BM_CeptFlashTick(benchmark::State& state) {
    BenchHost host;
    Cept cept(host);
    cept.CeptReset();
    std::string page = PageStream(4);
    int16_t mode = 0;
    cept.CeptWrite(mode, page);
    std::string empty;
    const long before = allocations.load();
    for (auto _ : state) {
        mode = 4;
        cept.CeptWrite(mode, empty);
        host.dc.Flush();
    }
    state.counters["allocs/call"] =
        static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations());
}

BENCHMARK(BM_CeptWriteDrawn)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CeptWriteModelOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CeptWriteDrawnNullDc)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CeptRepaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CeptFlashTick)->Unit(benchmark::kMicrosecond);

}  // namespace
