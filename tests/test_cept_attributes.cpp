// CEPT serial attributes: the colour tables, the spans re-rendered when an
// attribute is written or overwritten, new background, conceal, double height.
#include <vector>

#include "tests/test_cept_fixture.h"

namespace zuduze::test {
namespace {

using CeptAttributes = CeptTest;

class CeptBright : public CeptTest {
protected:
    CeptBright() : CeptTest(0, 8) {}
};

struct ColourCase {
    char letter;
    int normal, bright;  // fg at intensity offset 0 and 8
    bool mosaic;
};
constexpr ColourCase kColours[] = {
    {'@', 0, 0, false},  {'A', 4, 12, false}, {'B', 2, 10, false}, {'C', 14, 14, false},
    {'D', 1, 9, false},  {'E', 5, 13, false}, {'F', 3, 11, false}, {'G', 7, 15, false},
    {'P', 0, 0, true},   {'Q', 4, 12, true},  {'R', 2, 10, true},  {'S', 14, 14, true},
    {'T', 1, 9, true},   {'U', 5, 13, true},  {'V', 3, 11, true},  {'W', 7, 15, true},
};

}  // namespace

// Colour letters at both intensities: yellow stays 14 and white follows the default colour.
TEST_F(CeptAttributes, ColourLettersAtNormalIntensity) {
    for (const auto& k : kColours) {
        SCOPED_TRACE(std::string("ESC ") + k.letter);
        Write("\x0C" + Esc(k.letter) + "x");
        EXPECT_EQ(Fg(1, 2), k.normal);
        EXPECT_EQ(Fg(1, 1), k.normal) << "the attribute cell already has the new colour";
        EXPECT_EQ((cept.Cell(1, 2).attr & AttrMosaic) != 0, k.mosaic);
        EXPECT_EQ(ShownAt(Screen(), 1, 2).fg, Pal(k.normal));
    }
}

TEST_F(CeptBright, ColourLettersAtBrightIntensity) {
    for (const auto& k : kColours) {
        SCOPED_TRACE(std::string("ESC ") + k.letter);
        Write("\x0C" + Esc(k.letter) + "x");
        EXPECT_EQ(Fg(1, 2), k.bright);
        EXPECT_EQ(ShownAt(Screen(), 1, 2).fg, Pal(k.bright));
    }
}

namespace {

struct SpanCase {
    const char* name;
    std::string setup;  // written on a fresh page
    int row, col;       // where the change is written
    std::string change;
    int first, count;   // cells re-drawn on that row
};

std::vector<SpanCase> SpanCases() {
    const std::string sp19(19, ' '), sp17(17, ' ');
    return {
        {"colour over colour", Esc('A') + "abc", 1, 1, Esc('B'), 1, 4},
        {"colour stops at the next colour", Esc('A') + "abc" + Esc('D') + "def", 1, 1, Esc('B'), 1, 4},
        {"colour before a new background: to the row end", "ab" + Esc('A') + Esc(']') + "xyz", 1, 3, Esc('B'), 3, 38},
        {"colour past a background and its colour up to the black background",
         Esc('A') + Esc(']') + "ab" + Esc('C') + "cd" + Esc('\\') + "ef", 1, 1, Esc('B'), 1, 7},
        {"letter over a colour", Esc('A') + "abc", 1, 1, "Z", 1, 4},
        {"hold: up to the last qualifying attribute", sp19 + Esc('A') + sp17 + Esc('Q') + "a", 1, 10, Esc('^'), 10, 29},
        {"release likewise", sp19 + Esc('A') + sp17 + Esc('Q') + "a", 1, 10, Esc('_'), 10, 29},
        {"hold with no qualifying attribute", "abcdefgh" + Esc('A') + "ij", 1, 2, Esc('^'), 2, 1},
        {"unknown letter", "abcdefgh", 1, 5, Esc('J'), 5, 1},
        {"unknown letter over a colour", Esc('A') + "abcdefgh", 1, 1, Esc('J'), 1, 9},
        {"new background stops at ESC \\", "abcdefg" + Esc('\\') + "ij", 1, 3, Esc(']'), 3, 5},
        {"raw black background does not stop it", "abcdefg\x9C" "ij", 1, 3, Esc(']'), 3, 38},
        {"black background stops at ESC ]", "abcdefg" + Esc(']') + "ij", 1, 3, Esc('\\'), 3, 5},
        {"separated stops at ESC Y", "abcdef" + Esc('Y') + "hij", 1, 2, Esc('Z'), 2, 5},
        {"raw contiguous does not stop it", "abcdef\x99" "hij", 1, 2, Esc('Z'), 2, 9},
        {"flash stops at ESC I", "abcdef" + Esc('I') + "hij", 1, 2, Esc('H'), 2, 5},
        {"steady stops at ESC H", "abcdef" + Esc('H') + "hij", 1, 2, Esc('I'), 2, 5},
        {"conceal up to the next attribute", "abcde" + Esc('A') + "gh", 1, 2, Esc('X'), 2, 4},
        {"conceal over a fresh row runs to column 40", "abc", 1, 2, Esc('X'), 2, 39},
        {"conceal removed by a letter", Esc('X') + "abc" + Esc('A') + "d", 1, 1, "Z", 1, 4},
        {"normal height inside double height", "\x1E\n\n\n\n" + Esc('M') + "abcdef", 5, 3, Esc('L'), 3, 5},
        {"normal height outside double height", "abcdef", 1, 3, Esc('L'), 3, 1},
        {"double height on row 24", "", 24, 1, Esc('M'), 1, 1},
        {"attribute at column 40", std::string(39, 'a'), 1, 40, Esc('A'), 40, 1},
    };
}

}  // namespace

TEST_F(CeptAttributes, AttributeChangesRedrawExactlyTheirSpan) {
    for (const auto& k : SpanCases()) {
        SCOPED_TRACE(k.name);
        Write("\x0C" + k.setup);
        MoveTo(k.row, k.col);
        host.rec.Clear();
        Write(k.change);
        std::vector<std::pair<int, int>> want;
        for (int c = k.first; c < k.first + k.count; ++c) want.emplace_back(k.row, c);
        EXPECT_EQ(DrawnCells(), want);
        const int next = k.col == 40 ? 1 : k.col + 1;
        EXPECT_EQ(Col(), next);
    }
}

TEST_F(CeptAttributes, OverwrittenColourRecoloursItsLetters) {
    Write(Esc('A') + "abc\r");
    host.rec.Clear();
    Write(Esc('B'));
    const ShownPage p = Screen();
    for (int c = 2; c <= 4; ++c) {
        EXPECT_EQ(ShownAt(p, 1, c).fg, Pal(2)) << c;
        EXPECT_EQ(Fg(1, c), 2);
    }
    EXPECT_EQ(cept.State().fg, 2) << "the state is the one after the cursor cell";
    Write("\r" "Z");
    EXPECT_EQ(Fg(1, 4), host.g.foregroundIndex) << "a letter over the colour removes it";
}

TEST_F(CeptAttributes, NewBackgroundTakesTheForegroundAndBlackBackgroundEndsIt) {
    Write(Esc('A') + Esc(']') + Esc('G') + "xy" + Esc('\\') + "z");
    const ShownPage p = Screen();
    EXPECT_EQ(ShownAt(p, 1, 1).bg, Pal(0));
    EXPECT_EQ(ShownAt(p, 1, 2).bg, Pal(4)) << "the attribute cell shows the new background";
    EXPECT_EQ(ShownAt(p, 1, 4).fg, Pal(7));
    EXPECT_EQ(ShownAt(p, 1, 4).bg, Pal(4));
    EXPECT_EQ(ShownAt(p, 1, 6).bg, Pal(0));
    EXPECT_EQ(ShownAt(p, 1, 7).bg, Pal(0));
    EXPECT_EQ(ShownAt(p, 1, 7).glyph, 'z');
    EXPECT_NE(cept.Row(1).newBackgrounds, 0);
    EXPECT_EQ(cept.Cell(1, 7).attr & AttrNewBackground, 0);
}

TEST_F(CeptAttributes, ConcealHidesTheRestOfTheRowUntilRemoved) {
    Write(Esc('A') + Esc(']') + Esc('G') + Esc('X') + "abc");
    ShownPage p = Screen();
    for (int c = 5; c <= 7; ++c) {
        EXPECT_EQ(ShownAt(p, 1, c).glyph, ' ') << c;
        EXPECT_EQ(ShownAt(p, 1, c).bg, Pal(4)) << "a space in the current background";
        EXPECT_EQ(Code(1, c), "abc"[c - 5]) << "the letters are kept";
    }
    MoveTo(1, 4);
    Write("-");
    p = Screen();
    for (int c = 5; c <= 7; ++c) EXPECT_EQ(ShownAt(p, 1, c).glyph, "abc"[c - 5]) << c;
    EXPECT_EQ(cept.Cell(1, 6).attr & AttrConceal, 0);
    Write("\r\n" + Esc('X') + "def\r");
    Write(Esc('X'));  // again: only the cursor moves
    EXPECT_NE(cept.Cell(2, 3).attr & AttrConceal, 0);
}

struct HeightCase {
    const char* name;
    std::vector<int> mRows;  // rows given ESC M in column 1, in order
    int clearRow;            // row whose ESC M is then overwritten (0 = none)
    std::vector<int> want;   // doubleHeight of rows 1..15
};

TEST_F(CeptAttributes, DoubleHeightPairsAndUnpairsDownThePage) {
    const std::vector<int> rows2to13 = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    std::vector<int> from1 = {1};
    from1.insert(from1.end(), rows2to13.begin(), rows2to13.end());
    const HeightCase cases[] = {
        {"one pair", {5}, 0, {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"rows 2 to 13 top down", rows2to13, 0, {0, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 0, 0}},
        {"upper row removed: the pairs move down", rows2to13, 2, {0, 0, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, 0, 0}},
        {"lower row removed", {5, 6}, 6, {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"new upper row above: the pairs move down", {2, 3, 4, 5, 1}, 0, {1, -1, 1, -1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"row 24 never pairs", {24}, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Write("\x0C");
        for (int r : k.mRows) {
            MoveTo(r, 1);
            Write(Esc('M') + "dh");
        }
        if (k.clearRow) {
            MoveTo(k.clearRow, 1);
            Write(" ");
        }
        std::vector<int> got;
        for (int r = 1; r <= 15; ++r) got.push_back(cept.Row(r).doubleHeight);
        EXPECT_EQ(got, k.want);
        EXPECT_EQ(cept.Row(24).doubleHeight, 0);
        EXPECT_EQ(cept.Cell(24, 2).attr & AttrDoubleHeight, 0);
    }
}

TEST_F(CeptAttributes, LowerRowOfAPairIsStoredButNotDrawn) {
    MoveTo(5, 1);
    Write(Esc('M') + "Titolo");
    MoveTo(6, 1);
    host.rec.Clear();
    Write("abc");
    for (const auto& [row, col] : DrawnCells()) EXPECT_NE(row, 6) << col;
    EXPECT_EQ(Code(6, 2), 'b');

    MoveTo(5, 1);
    host.rec.Clear();
    Write(" ");  // the double height goes: the lower row comes back
    std::vector<int> row6;
    for (const auto& [row, col] : DrawnCells())
        if (row == 6) row6.push_back(col);
    EXPECT_EQ(row6, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(ShownAt(Screen(), 6, 2).glyph, 'b');
    MoveTo(6, 4);
    host.rec.Clear();
    Write("d");
    EXPECT_EQ(DrawnCells(), (std::vector<std::pair<int, int>>{{6, 4}}));
}

}  // namespace zuduze::test

namespace zuduze::test {
namespace {

struct RoadRow {
    const char* name;
    std::string row;
};

// Cells a row stream fills: ESC and its letter make one.
int CellsOf(const std::string& row) {
    int n = 0;
    for (size_t i = 0; i < row.size(); ++i, ++n)
        if (row[i] == '\x1B') ++i;
    return n;
}

// Where two decoded pages differ on row 5 before column end, in what is shown and stored.
std::string RowDifference(const Decoded& a, const Decoded& b, int end = 41) {
    const ShownPage sa = ScreenOf(a.host), sb = ScreenOf(b.host);
    std::string out;
    for (int c = 1; c < end; ++c) {
        const CeptCell &x = a.cept.Cell(5, c), &y = b.cept.Cell(5, c);
        const Shown &u = sa[4][c - 1], &v = sb[4][c - 1];
        if (x.code == 0 && y.code == 0) continue;  // past the row's end what a cell stores is unused
        if (x.code != y.code || x.attr != y.attr || x.fgPlus1 != y.fgPlus1 || x.bgPlus1 != y.bgPlus1 || !(u == v))
            out += "column " + std::to_string(c) + ": attr " + std::to_string(x.attr) + "/" + std::to_string(y.attr) +
                   " glyph " + std::to_string(u.glyph) + "/" + std::to_string(v.glyph) + "\n";
    }
    return out;
}

}  // namespace

// A double-height attribute re-renders its row from the left; the row must come
// out as the same row drawn once from the left, whichever road it took.
TEST(CeptRoads, ReRenderedRowEqualsTheRowDrawnOnce) {
    const RoadRow rows[] = {
        {"conceal ended by a colour", Esc('X') + "AB" + Esc('D') + "CD"},
        {"conceal ended by a mosaic colour", Esc('X') + "ab" + Esc('S') + "\x7F" "d"},
        {"conceal through a new background", Esc('A') + Esc('X') + "ab" + Esc(']') + "cd"},
        {"conceal, colour, conceal again", Esc('X') + "a" + Esc('D') + "b" + Esc('X') + "c"},
        {"background bar", Esc('A') + Esc(']') + "bar" + Esc('G') + "txt" + Esc('\\') + "x"},
        {"held mosaic into text mode", Esc('Q') + Esc('^') + "\x7F" + Esc('A') + Esc(']') + "x"},
        {"flash and steady", Esc('H') + "fl" + Esc('I') + "st"},
        {"separated then contiguous", Esc('R') + Esc('Z') + "\x21" + Esc('Y') + "\x22"},
    };
    const std::string row5 = "\x0C\x1E\n\n\n\n";
    for (const auto& k : rows) {
        SCOPED_TRACE(k.name);
        const int n = CellsOf(k.row);
        const std::string back = "\r" + std::string(static_cast<size_t>(n), '\x09');
        {
            SCOPED_TRACE("double height after the row, against an attribute without effect");
            const Decoded road(row5 + k.row + Esc('M') + "EF"), once(row5 + k.row + Esc('J') + "EF");
            EXPECT_EQ(RowDifference(road, once, n + 1), "");
        }
        {
            SCOPED_TRACE("double height after the row, then overwritten");
            const Decoded road(row5 + k.row + Esc('M') + "EF" + back + Esc('J')), once(row5 + k.row + Esc('J') + "EF");
            EXPECT_EQ(RowDifference(road, once), "");
        }
        {
            SCOPED_TRACE("double height put in front later");
            const Decoded road(row5 + " " + k.row + "\r" + Esc('M')), once(row5 + Esc('M') + k.row);
            EXPECT_EQ(RowDifference(road, once), "");
        }
    }
    // Overwriting an attribute in place against the row written with the new code.
    const struct {
        const char* name;
        std::string road, once;
    } overwrites[] = {
        {"a letter over the colour that ended conceal", Esc('X') + "ab" + Esc('D') + "cd\r\x09\x09\x09" "z",
         Esc('X') + "abzcd"},
        {"a colour over the conceal", Esc('X') + "ab" + Esc('D') + "cd\r" + Esc('B'), Esc('B') + "ab" + Esc('D') + "cd"},
        {"conceal over a colour", Esc('B') + "ab" + Esc('D') + "cd\r\x09\x09\x09" + Esc('X'),
         Esc('B') + "ab" + Esc('X') + "cd"},
    };
    for (const auto& k : overwrites) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(RowDifference(Decoded(row5 + k.road), Decoded(row5 + k.once)), "");
    }
}

}  // namespace zuduze::test
