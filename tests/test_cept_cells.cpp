// CEPT cell drawing: glyph choice (mosaics, held mosaics), the colour caches,
// the block cursor, flashing on the tick, and nothing drawn while minimised.
#include <vector>

#include "tests/test_cept_fixture.h"

namespace zuduze::test {
namespace {

using CeptCells = CeptTest;

class CeptGrey : public CeptTest {
protected:
    CeptGrey() : CeptTest(7, 0) {}
};

struct GlyphCase {
    std::string attributes;  // letters, one cell each
    char code;
    int glyph;
};

TEST_F(CeptCells, MosaicRowsDrawTheMosaicGlyphsOfTheFont) {
    const GlyphCase cases[] = {
        {"Q", 0x21, 0xC1},  {"QZ", 0x21, 0x81}, {"Q", 0x7F, 0xFF},  {"QZ", 0x7F, 0xBF},
        {"Q", 0x60, 0xE0},  {"QZ", 0x60, 0xA0}, {"Q", 0x3F, 0xDF},  {"QZY", 0x21, 0xC1},
        {"Q", 'A', 'A'},    {"Q", 'Z', 'Z'},    {"Q", '@', '@'},    {"Q", ' ', ' '},
        {"Q", '_', 0xC3},   {"A", 0x21, 0x21},  {"QA", 0x7F, 0x7F}, {"W", 0x6A, 0xEA},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.attributes + " " + std::to_string(k.code));
        std::string s = "\x0C";
        for (char a : k.attributes) s += Esc(a);
        Write(s + k.code);
        const int col = static_cast<int>(k.attributes.size()) + 1;
        EXPECT_EQ(ShownAt(Screen(), 1, col).glyph, k.glyph);
        EXPECT_EQ(ShownAt(Screen(), 1, 1).glyph, ' ') << "an attribute cell shows a space";
    }
}

struct HeldCase {
    const char* name;
    std::string stream;
    int col, glyph, fg;
};

TEST_F(CeptCells, HeldMosaicsRepeatTheLastMosaicInAttributeCells) {
    const HeldCase cases[] = {
        {"mosaic colour after a block", Esc('Q') + Esc('^') + "\x7F" + Esc('S'), 4, 0xFF, 14},
        {"alphanumeric colour in ESC form", Esc('Q') + Esc('^') + "\x7F" + Esc('A'), 4, ' ', 4},
        {"no hold", Esc('Q') + "\x7F" + Esc('S'), 3, ' ', 14},
        {"released at its own cell", Esc('Q') + Esc('^') + "\x7F" + Esc('_'), 4, ' ', 4},
        {"separated from its own cell on", Esc('Q') + Esc('^') + "\x21" + Esc('Z'), 4, 0x81, 4},
        {"in the separated style", Esc('Q') + Esc('Z') + Esc('^') + "\x7F" + Esc('T'), 5, 0xBF, 1},
        {"a capital letter ends it", Esc('Q') + Esc('^') + "\x7F" "B" + Esc('T'), 5, ' ', 1},
        {"unknown letter", Esc('Q') + Esc('^') + "\x7F" + Esc('J'), 4, 0xFF, 4},
        {"across text without mosaic", Esc('Q') + Esc('^') + "\x7F" + Esc('A') + "b" + Esc('R'), 6, 0xFF, 2},
        {"raw alphanumeric colour like its ESC form", Esc('Q') + Esc('^') + "\x7F\x81", 4, ' ', 4},
        {"a cell never written holds nothing", Esc('Q') + Esc('^') + Esc(']') + "\x09" + Esc('S'), 5, ' ', 14},
        {"text mode shows a space, not the code as a letter", Esc('Q') + Esc('^') + "s" + Esc('A') + Esc(']'), 5, ' ', 4},
        {"text mode under hold, unknown letter", Esc('Q') + Esc('^') + "s" + Esc('A') + "b" + Esc('J'), 6, ' ', 4},
        {"mosaic mode again after text", Esc('Q') + Esc('^') + "s" + Esc('A') + Esc('R'), 5, 0xF3, 2},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Write("\x0C" + k.stream);
        const Shown s = ShownAt(Screen(), 1, k.col);
        EXPECT_EQ(s.glyph, k.glyph);
        if (k.glyph != ' ') {
            EXPECT_EQ(s.fg, Pal(k.fg));
        }
    }
}

TEST_F(CeptCells, ColoursAreSentOnlyWhenTheirIndexChanges) {
    ASSERT_EQ(cept.TextColourCache(), host.g.foregroundIndex);
    ASSERT_EQ(cept.BackColourCache(), host.g.backgroundIndex);
    Write("abc");
    EXPECT_EQ(host.rec.Count("TextOut"), 3);
    EXPECT_EQ(host.rec.calls.size(), 3u) << "the page defaults are already set";

    host.rec.Clear();
    Write(Esc('A') + "ab" + Esc('B') + "cd");
    EXPECT_EQ(host.rec.Count("TextOut"), 6);
    EXPECT_EQ(host.rec.Count("SetTextColor"), 2);
    EXPECT_EQ(host.rec.Count("SetBkColor"), 0);

    host.rec.Clear();
    Write(Esc(']') + "x");
    EXPECT_EQ(host.rec.Count("SetBkColor"), 1);
    EXPECT_EQ(host.rec.Count("SetBkMode"), 1);
    EXPECT_EQ(host.rec.calls[1].x, OPAQUE);

    cept.CeptReset();
    host.rec.Clear();
    Write("\r\ny");
    EXPECT_EQ(host.rec.Count("SetTextColor") + host.rec.Count("SetBkColor"), 0)
        << "the page clear left the defaults in the device context";
}

TEST_F(CeptCells, CursorBlockOnBlackIsDarkGrey) {
    Write("ab\x11");
    const auto& last = host.rec.calls.back();
    ASSERT_EQ(last.op, "TextOut");
    EXPECT_EQ(last.x, 2 * host.g.cellWidth);
    EXPECT_EQ(last.text, " ");
    EXPECT_EQ(last.bk, Pal(8));
    EXPECT_EQ(last.colour, Pal(7));
    Write("\x08");
    EXPECT_EQ(host.rec.calls.back().text, "b") << "the block shows the character under it";
    EXPECT_EQ(host.rec.calls.back().bk, Pal(8));
}

TEST_F(CeptGrey, CursorBlockOnGreyIsBlack) {
    Write("ab\x11");
    EXPECT_EQ(host.rec.calls.back().bk, Pal(0));
    EXPECT_EQ(host.rec.calls.back().colour, Pal(15));
}

TEST_F(CeptCells, CursorPhaseChangesDrawOnceAndBlinkOnTheTick) {
    auto textOuts = [this] {
        std::vector<QRgb> bks;
        for (const auto& c : host.rec.calls)
            if (c.op == "TextOut") bks.push_back(c.bk);
        host.rec.Clear();
        return bks;
    };
    Write("\x11");
    EXPECT_EQ(textOuts(), std::vector<QRgb>{Pal(8)});
    Tick();
    EXPECT_EQ(textOuts(), std::vector<QRgb>{Pal(0)});
    EXPECT_EQ(cept.CursorPhase(), 0);
    Write("");  // already hidden: only the block after decoding is drawn
    EXPECT_EQ(textOuts(), std::vector<QRgb>{Pal(8)});
    Write("");
    EXPECT_EQ(textOuts(), (std::vector<QRgb>{Pal(0), Pal(8)}));
    Tick();
    Tick();
    EXPECT_EQ(textOuts(), (std::vector<QRgb>{Pal(0), Pal(8)}));
    Write("", 1);
    EXPECT_TRUE(textOuts().empty()) << "model-only input leaves the cursor alone";
    Write("\x14");
    EXPECT_EQ(textOuts(), std::vector<QRgb>{Pal(0)});
    Tick();
    EXPECT_TRUE(textOuts().empty());
}

TEST_F(CeptCells, CursorUnderADoubleHeightRowTakesTheColoursAbove) {
    MoveTo(5, 1);
    Write(Esc('A') + Esc(']') + Esc('M') + "abc");
    host.rec.Clear();
    Write("\x11\x0A\x08\x08");  // row 6, column 5, under "b"
    ASSERT_EQ(Row(), 6);
    ASSERT_EQ(Col(), 5);
    auto last = host.rec.calls.back();
    EXPECT_EQ(last.text, " ");
    EXPECT_EQ(last.colour, Pal(4));
    EXPECT_EQ(last.bk, Pal(8));
    Tick();
    last = host.rec.calls.back();
    EXPECT_EQ(last.bk, Pal(4)) << "back to the background of the cell above";
}

struct FlashRun {
    int row, col;
    std::string text;
};

std::vector<FlashRun> Runs(const FakeHost& h, QRgb* colour = nullptr) {
    std::vector<FlashRun> runs;
    for (const auto& c : h.rec.calls) {
        if (c.op != "TextOut") continue;
        runs.push_back({(c.y - h.g.screenTop) / h.g.cellHeight + 1, c.x / h.g.cellWidth + 1, c.text});
        if (colour) *colour = c.colour;
    }
    return runs;
}

bool operator==(const FlashRun& a, const FlashRun& b) { return a.row == b.row && a.col == b.col && a.text == b.text; }
void PrintTo(const FlashRun& r, std::ostream* os) { *os << r.row << "," << r.col << " \"" << r.text << "\""; }

TEST_F(CeptCells, FlashingTextIsDrawnInvisibleThenVisibleAsRuns) {
    Write(Esc('A') + Esc('H') + "abc" + Esc('I') + "def");
    host.rec.Clear();
    QRgb colour = 0;
    Tick();
    EXPECT_EQ(Runs(host, &colour), (std::vector<FlashRun>{{1, 3, "abc"}}));
    EXPECT_EQ(colour, Pal(4)) << "phase 1: own colours";
    EXPECT_EQ(cept.State().flashPhase, 1);
    host.rec.Clear();
    Tick();
    EXPECT_EQ(Runs(host, &colour), (std::vector<FlashRun>{{1, 3, "abc"}}));
    EXPECT_EQ(colour, Pal(0)) << "phase 0: the background colour";
    EXPECT_TRUE(host.timer1);
}

struct FlashCase {
    const char* name;
    std::string stream;
    std::vector<FlashRun> runs;  // drawn on the first tick
};

TEST_F(CeptCells, FlashRunsFollowAttributesAndColours) {
    const FlashCase cases[] = {
        {"trailing spaces trimmed when a run closes", Esc('H') + "ab  " + Esc('I') + "x", {{1, 2, "ab"}}},
        {"kept at the row end", Esc('H') + "ab  ", {{1, 2, "ab  "}}},
        {"a colour change splits the run", Esc('H') + "ab" + Esc('B') + "cd",
         {{1, 2, "ab"}, {1, 5, "cd"}}},
        {"mosaics flash as mosaics", Esc('Q') + Esc('H') + "\x7F\x21", {{1, 3, "\xFF\xC1"}}},
        {"a held mosaic cell flashes alone", Esc('Q') + Esc('^') + "\x7F" + Esc('H'), {{1, 4, "\xFF"}}},
        {"concealed text does not flash", Esc('H') + Esc('X') + "abc", {}},
        {"two rows", Esc('H') + "a\r\n" + Esc('H') + "b", {{1, 2, "a"}, {2, 2, "b"}}},
        {"a cell never written does not flash", Esc('H') + Esc(']') + "\x09x", {{1, 4, "x"}}},
        {"lower row of a pair is skipped", "\x1E\n\n\n\n" + Esc('M') + "x\r\n" + Esc('H') + "abc", {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Write("\x0C" + k.stream);
        host.rec.Clear();
        Tick();
        EXPECT_EQ(Runs(host), k.runs);
        Tick();  // back to phase 0 for the next case
    }
}

TEST_F(CeptCells, NothingIsDrawnWhileMinimisedAndTheCachesStay) {
    Write(Esc('C') + "x");
    const int16_t text = cept.TextColourCache(), back = cept.BackColourCache();
    host.minimized = true;
    host.rec.Clear();
    Write(Esc('A') + "abc" + Esc(']') + "\x11" + Esc('H') + "x\x0C" + Esc('B') + "y" + Esc('H') + "z");
    Tick();
    Tick();
    cept.CeptRepaint();
    EXPECT_TRUE(host.rec.calls.empty());
    EXPECT_EQ(cept.TextColourCache(), text);
    EXPECT_EQ(cept.BackColourCache(), back);
    EXPECT_EQ(Code(1, 2), 'y') << "the model still changes";
    EXPECT_TRUE(host.timer1);

    host.minimized = false;
    cept.CeptRepaint();
    EXPECT_EQ(ShownAt(Screen(), 1, 2).glyph, 'y');
    EXPECT_EQ(ShownAt(Screen(), 1, 2).fg, Pal(2));
}

TEST_F(CeptCells, CellsReachTheBackingImage) {
    if (TerminalFamily().isEmpty()) GTEST_SKIP() << "terminal font not built";
    Write(Esc('Q') + "\x7F" + Esc('A') + Esc(']') + Esc('G') + Esc('X') + "W");
    EXPECT_EQ(host.CellCentre(0, 1), Pal(4)) << "a contiguous full block fills its cell";
    EXPECT_EQ(host.CellCentre(0, 0), Pal(0));
    const QImage& img = host.image.Image();
    for (int y = 0; y < host.g.cellHeight; ++y)
        for (int x = 0; x < host.g.cellWidth; ++x)
            ASSERT_EQ(img.pixel(6 * host.g.cellWidth + x, host.g.screenTop + y) & 0xFFFFFF, Pal(4))
                << "concealed: only the background";
}

}  // namespace
}  // namespace zuduze::test
