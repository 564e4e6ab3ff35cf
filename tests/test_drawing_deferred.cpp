// Deferred cell drawing against eager drawing: both decoders fed the same
// streams in blocks of several sizes must leave the same image after every
// call, and each flush must report one area holding every pixel that changed.
#include <QDir>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>
#include <cstring>
#include <random>
#include <utility>

#include "cept/cept.h"
#include "core/state.h"
#include "tests/fake_host.h"
#include "vt100/vt100.h"

namespace zuduze::test {
namespace {

// A decoder host over its own device context, eager or deferred.
struct Side : DecoderHost {
    Side(bool deferred, int columns, int cellWidth, int cellHeight) {
        g.cellWidth = static_cast<int16_t>(cellWidth);
        g.cellHeight = static_cast<int16_t>(cellHeight);
        g.screenTop = 21;  // not a multiple of the cell height
        QFont font(TerminalFamily());
        font.setPixelSize(cellHeight);
        dc.SetDeferred(deferred);
        dc.SetCellFont(font, cellWidth, cellHeight, g.screenTop);
        // Half a column and a few rows spare: cells at the edges are clipped.
        dc.Resize(columns * cellWidth + cellWidth / 2, g.screenTop + 24 * cellHeight + 5, 0);
        dc.onDirty = [this](const QRect& r) {
            dirty = dirty.united(r);
            ++updates;
        };
    }
    Globals g;
    ImageDc dc;
    Cept cept{*this};
    Vt100 vt{*this};
    QRect dirty;
    int updates = 0;

    Globals& G() override { return g; }
    Gdi& Dc() override { return dc; }
    bool IsMinimized() const override { return false; }
    void Beep() override {}
    void SetScreen() override {}
    void SetTimer1(bool) override {}
    bool Timer1Enabled() const override { return false; }
};

struct Twin {
    static int Columns(int emulation) { return emulation == 0 ? 40 : 80; }
    Twin(int emulation, bool cursor, int cellWidth, int cellHeight)
        : emulation(emulation),
          eager(false, Columns(emulation), cellWidth, cellHeight),
          deferred(true, Columns(emulation), cellWidth, cellHeight) {
        for (Side* s : {&eager, &deferred}) {
            s->g.emulation = EmulationFromStored(emulation);
            s->g.STprg = cursor ? 2 : 0;  // the VT100 cursor shows on an open line
            if (emulation == 0) {
                s->cept.CeptReset();
                std::string on(1, cursor ? '\x11' : '\x14');
                int16_t mode = 0;
                s->cept.CeptWrite(mode, on);
            } else {
                s->vt.VtReset();
            }
        }
        previous = std::as_const(deferred.dc).Image().copy();
    }

    // One call on both sides: 0 write, 4 tick, 8 repaint.
    ::testing::AssertionResult Call(int what, const std::string& block) {
        deferred.updates = 0;
        deferred.dirty = QRect();
        for (Side* s : {&eager, &deferred}) {
            std::string text = block;
            int16_t mode = static_cast<int16_t>(what);
            if (emulation == 0) {
                if (what == 8)
                    s->cept.CeptRepaint();
                else
                    s->cept.CeptWrite(mode, text);
            } else if (what == 8) {
                s->vt.VtRepaint();
            } else if (what == 0) {
                s->vt.VtWrite(mode, text);
            }
        }
        if (deferred.updates != 0) return ::testing::AssertionFailure() << "an update before the flush";
        deferred.dc.Flush();
        if (deferred.updates > 1) return ::testing::AssertionFailure() << deferred.updates << " updates in one flush";
        const QImage& want = std::as_const(eager.dc).Image();
        const QImage& got = std::as_const(deferred.dc).Image();
        const size_t rowBytes = static_cast<size_t>(want.width()) * 4;
        const QRect d = deferred.dirty;
        for (int y = 0; y < want.height(); ++y) {
            const uchar* g = got.constScanLine(y);
            if (std::memcmp(want.constScanLine(y), g, rowBytes) != 0)
                return ::testing::AssertionFailure() << "row " << y << " differs from eager drawing";
            // Outside the reported area nothing may have changed since the last flush.
            uchar* p = previous.scanLine(y);
            const bool inside = y >= d.top() && y <= d.bottom();
            const size_t left = inside ? static_cast<size_t>(d.left()) * 4 : rowBytes;
            const size_t right = inside ? static_cast<size_t>(d.right() + 1) * 4 : rowBytes;
            if (std::memcmp(p, g, left) != 0 || std::memcmp(p + right, g + right, rowBytes - right) != 0)
                return ::testing::AssertionFailure() << "row " << y << " changed outside the update";
            if (inside) std::memcpy(p + left, g + left, right - left);
        }
        return ::testing::AssertionSuccess();
    }

    int emulation;
    Side eager, deferred;
    QImage previous;
};

std::string RandomBytes(unsigned seed, size_t n) {
    std::mt19937 rnd(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rnd() & 0xFF);
    return s;
}

// Random sequences of what boards send: escapes, attributes, moves and text.
std::string RandomTokens(int emulation, unsigned seed, size_t n) {
    static const std::vector<std::string> vt = {
        "\x1b[H", "\x1b[2J", "\x1b[K", "\x1b[1K", "\x1b[2K", "\x1b[J", "\x1b[1J", "\x1b[0m", "\x1b[1m", "\x1b[4m",
        "\x1b[5m", "\x1b[7m", "\x1b[1;4;7m", "\x1b[12;30H", "\x1b[24;80H", "\x1b[3A", "\x1b[5C", "\x1b[2B", "\x1b[D",
        "\r\n", "\n", "\r", "\b", "\t", "parola ", "x", "\x1b[s", "\x1b[u", "\x1b[44;37m", "\x1b[0;1m"};
    static const std::vector<std::string> cept = {
        "\x1b" "A", "\x1b" "B", "\x1b" "C", "\x1b" "G", "\x1b" "H", "\x1b" "I", "\x1b" "L", "\x1b" "M", "\x1b" "Q",
        "\x1b" "W", "\x1b" "X", "\x1b" "Y", "\x1b" "Z", "\x1b" "]", "\x1b" "\\", "\x1b" "^", "\x1b" "_", "\x11",
        "\x14", "\x08", "\x09", "\x0a", "\x0b", "\x0d", "\x1e", "\x0c", "\x7f\x6a\x35", "testo ", "\x81", "\x88",
        "\x9d", "ABC", "\x21\x22\x23"};
    const auto& tokens = emulation == 0 ? cept : vt;
    std::mt19937 rnd(seed);
    std::string s;
    while (s.size() < n) s += tokens[rnd() % tokens.size()];
    return s;
}

std::string Hostile(int emulation) {
    if (emulation == 1) {
        std::string s = "\x1b[" + std::string(3000, '9') + "H*\x1b[999;999Hx\x1b[0;0H\x1b[;H\x1b[-5A";
        for (int i = 0; i < 200; ++i) s += "\x1b[" + std::to_string(i % 30) + ";" + std::to_string(i * 7 % 90) + "H\x1b[7mZ\x1b[K";
        s += std::string(500, '\x1b') + "\x1b[" + std::string(300, ';') + "m" + std::string(2000, 'W');
        for (int i = 0; i < 100; ++i) s += "\n\x1b[1;4mriga\x1b[2J\b\b\b";
        return s;
    }
    std::string s = std::string(300, '\x0c') + std::string(500, '\x1b');
    for (int i = 0; i < 24; ++i) s += "\x1b" "M\x1b" "H\x1b" "W\x1b" "^\x7f\x1b" "A\x1b" "]\x1b" "Y\x1b" "Xsegreto\x1b" "L\x0a";
    for (int c = 0x80; c < 0x100; ++c) s += static_cast<char>(c);
    s += std::string(2000, '\x7f') + std::string(100, '\x0b') + std::string(100, '\x08');
    return s;
}

std::string Frames() {
    std::string all;
    const QDir dir(QStringLiteral(ZZ_SHARED_DIR "/frames"));
    for (const QString& name : dir.entryList({"*.cept"}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly)) all += f.readAll().toStdString();
    }
    return all;
}

// Where runs of CEPT cells end: the row's end and the page's, a control byte, an
// attribute or ESC (cut by the blocks too), a lower row that is not drawn, conceal.
std::string CeptRunEdges(int) {
    std::string s = "\x0c" + std::string(45, 'w') + "abc\x08\x08Z\rxy" + "\x0a\x0a" + "abc\x1b" "Adef\x1b" "Qghi";
    s += "\x1e\x0a\x0a\x0a\x1b" "Mupper\r\nlower, never drawn\r\n\x1b" "Xhid\x1b" "Bshown";
    s += "\x1e" + std::string(24 * 40 + 5, 'z') + "\x1b" "\x1b" "Hx\x7fy";
    return s;
}

struct StreamCase {
    const char* name;
    int emulation;
    std::string (*make)(int emulation);
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

const StreamCase kStreams[] = {
    {"cept_random", 0, [](int e) { return RandomBytes(3, 3000) + RandomTokens(e, 4, 3000); }},
    {"vt100_random", 1, [](int e) { return RandomBytes(5, 3000) + RandomTokens(e, 6, 3000); }},
    {"cept_hostile", 0, Hostile},
    {"vt100_hostile", 1, Hostile},
    {"cept_frames", 0, [](int) { return Frames(); }},
    {"cept_run_edges", 0, CeptRunEdges},
    {"vt100_frames", 1, [](int) { return Frames(); }},
};

class DeferredDrawing : public ::testing::TestWithParam<StreamCase> {};

TEST_P(DeferredDrawing, GivesTheEagerImageAfterEveryCall) {
    if (TerminalFamily().isEmpty()) GTEST_SKIP() << "terminal font not loadable";
    const StreamCase& c = GetParam();
    const std::string stream = c.make(c.emulation);
    if (stream.empty()) GTEST_SKIP() << "no frames in the shared folder";
    const QSize cells[] = {{8, 16}, {10, 19}};
    for (QSize cell : cells)
        for (bool cursor : {false, true})
            for (size_t block : {size_t(1), size_t(7), size_t(512), size_t(65536)}) {
                SCOPED_TRACE(testing::Message() << "cell " << cell.width() << "x" << cell.height() << " cursor "
                                                << cursor << " block " << block);
                Twin t(c.emulation, cursor, cell.width(), cell.height());
                // Byte by byte only over the start: every call is compared, so that is the slow part.
                const size_t end = block == 1 ? std::min<size_t>(stream.size(), 4096) : stream.size();
                int n = 0;
                for (size_t at = 0; at < end; at += block, ++n) {
                    ASSERT_TRUE(t.Call(0, stream.substr(at, block))) << "at byte " << at;
                    // Ticks flash and blink the cursor; repaints walk the whole page.
                    if (n % 3 == 2) {
                        ASSERT_TRUE(t.Call(4, {})) << "tick after byte " << at;
                    }
                    if (n % 11 == 5) {
                        ASSERT_TRUE(t.Call(8, {})) << "repaint after byte " << at;
                    }
                }
            }
}

INSTANTIATE_TEST_SUITE_P(Streams, DeferredDrawing, ::testing::ValuesIn(kStreams),
                         [](const auto& info) { return std::string(info.param.name); });

// More colours than the colour table holds and more glyphs than the cache keeps.
TEST(CellRecords, ManyColoursAndGlyphsStayExact) {
    if (TerminalFamily().isEmpty()) GTEST_SKIP() << "terminal font not loadable";
    Side eager(false, 48, 8, 16), deferred(true, 48, 8, 16);
    std::string bytes;
    for (int b = 0x20; b < 0x50; ++b) bytes += static_cast<char>(b);
    for (int i = 0; i < 120; ++i) {
        for (Side* s : {&eager, &deferred}) {
            Gdi& dc = s->dc;
            dc.SetTextColor(qRgb(i * 2, 255 - i, (i * 37) & 0xFF));
            dc.SetBkColor(qRgb((i * 53) & 0xFF, i, 128));
            dc.SetFontStyle(i % 3 == 0, i % 5 == 0);
            const int y = s->g.screenTop + (i % 24) * 16;
            dc.TextOut(0, y, bytes.data(), static_cast<int>(bytes.size()));
            // Rows written a dozen pairs ago: their records outlive colour and glyph resets.
            dc.PatBlt((i % 48) * 8, s->g.screenTop + ((i + 12) % 24) * 16, 8, 16, DSTINVERT);
            dc.FillRect(((i + 7) % 48) * 8, s->g.screenTop + ((i + 5) % 24) * 16, 16, 16);
        }
        deferred.dc.Flush();
        ASSERT_TRUE(std::as_const(eager.dc).Image() == std::as_const(deferred.dc).Image()) << "after pair " << i;
    }
}

// Without pixels the decoders still leave every cell's record, and the image is not touched.
TEST(CellRecords, AreKeptWithoutPixels) {
    if (TerminalFamily().isEmpty()) GTEST_SKIP() << "terminal font not loadable";
    for (int emulation : {0, 1}) {
        Side drawn(true, Twin::Columns(emulation), 8, 16), bare(true, Twin::Columns(emulation), 8, 16);
        bare.dc.SetPixels(false);
        const QImage blank = std::as_const(bare.dc).Image().copy();
        const std::string stream = RandomTokens(emulation, 9, 4000) + "\x11";
        for (Side* s : {&drawn, &bare}) {
            s->g.STprg = stprg::kOpen;
            std::string text = stream;
            int16_t mode = 0;
            if (emulation == 0) {
                s->cept.CeptReset();
                s->cept.CeptWrite(mode, text);
            } else {
                s->vt.VtReset();
                s->vt.VtWrite(mode, text);
            }
            s->dc.Flush();
        }
        EXPECT_TRUE(std::as_const(bare.dc).Image() == blank);
        int known = 0;
        for (int r = 0; r < drawn.dc.GridRows(); ++r)
            for (int c = 0; c < drawn.dc.GridColumns(); ++c) {
                const ImageDc::CellView a = drawn.dc.CellAt(c, r), b = bare.dc.CellAt(c, r);
                known += a.known;
                ASSERT_EQ(a.known, b.known) << c << "," << r;
                EXPECT_TRUE(a.byte == b.byte && a.text == b.text && a.back == b.back && a.inverted == b.inverted &&
                            a.solid == b.solid && a.bold == b.bold && a.underline == b.underline)
                    << "cell " << c << "," << r;
            }
        EXPECT_GE(known, 24 * Twin::Columns(emulation)) << "the page's cells are records";
    }
}

}  // namespace
}  // namespace zuduze::test
