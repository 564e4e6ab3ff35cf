// The CEPT welcome page: its fixed frame, the title, the block-letter picture
// of mosaics, and the two ways of writing it (drawn, model only).
#include <vector>

#include "tests/test_cept_fixture.h"

namespace zuduze::test {
namespace {

using CeptWelcomePage = CeptTest;

std::string RowText(const Cept& cept, int row) {
    std::string s;
    for (int c = 1; c <= 40; ++c) s += static_cast<char>(cept.Cell(row, c).code ? cept.Cell(row, c).code : ' ');
    return s;
}

TEST_F(CeptWelcomePage, FixedFrameAroundTitleAndPicture) {
    Write("\x11" "rubbish on the page");
    cept.CeptWelcome(0);
    struct Frame {
        int row;
        std::string start;
    } frame[] = {
        {1, "\xD4\x6A"},
        {2, "\xD4\x6A\xC6"},
        {3, "\xD4\x22" + std::string(21, '\x23')},
        {22, "\xD4\x60" + std::string(38, '\x70')},
        {23, "\xD4\x6A"},
        {24, "\xD4\x6A"},
    };
    for (const auto& f : frame) {
        SCOPED_TRACE(f.row);
        EXPECT_EQ(RowText(cept, f.row).substr(0, f.start.size()), f.start);
    }
    EXPECT_EQ(RowText(cept, 1).substr(2), std::string(38, ' '));
    EXPECT_EQ(RowText(cept, 3).substr(23), std::string(17, ' '));
    EXPECT_NE(RowText(cept, 2).find("ZUDUZE ver. " ZZ_VERSION), std::string::npos);
    for (int r : {4, 5, 6, 19, 20, 21}) EXPECT_EQ(cept.Row(r).usedLength, 0) << r;
    for (int r = 7; r <= 18; ++r) {
        const int want = r <= 10 ? 0xD7 : r <= 14 ? 0xD6 : 0xD4;
        EXPECT_EQ(Code(r, 1), want) << r;
        for (int c = 2; c <= 40; ++c) {
            const int code = Code(r, c);
            EXPECT_TRUE(code == 0 || (code >= 0x20 && code <= 0x3F) || (code >= 0x60 && code <= 0x7F))
                << "row " << r << " column " << c << ": " << code << " is not a mosaic";
        }
    }
    EXPECT_EQ(cept.State().modeFlags & CursorVisible, 0) << "the cursor is hidden";
    EXPECT_EQ(Row(), 24);
    EXPECT_EQ(Col(), 3);
    EXPECT_FALSE(host.timer1);
    // The title is cyan text, the frame blue mosaics.
    EXPECT_EQ(Fg(2, 5), 3);
    EXPECT_EQ(cept.Cell(2, 5).attr & AttrMosaic, 0);
    EXPECT_EQ(ShownAt(Screen(), 22, 5).glyph, 0xF0);
    EXPECT_EQ(ShownAt(Screen(), 22, 5).fg, Pal(1));
}

// Reads the picture back into sixels and cuts it into letters at the empty columns.
TEST_F(CeptWelcomePage, PictureSpellsTheNameInSixLetters) {
    cept.CeptWelcome(1);
    std::vector<std::vector<bool>> sixel(36, std::vector<bool>(80, false));
    for (int r = 7; r <= 18; ++r)
        for (int c = 2; c <= 40; ++c) {
            const int code = Code(r, c);
            if (code == 0) continue;
            const int index = code <= 0x3F ? code - 0x20 : code - 0x40;
            for (int bit = 0; bit < 6; ++bit)
                if (index & (1 << bit)) sixel[(r - 7) * 3 + bit / 2][(c - 1) * 2 + bit % 2] = true;
        }
    std::vector<std::vector<std::vector<bool>>> letters;  // each: columns of 36 sixels
    bool inLetter = false;
    for (int x = 0; x < 80; ++x) {
        std::vector<bool> column(36);
        bool any = false;
        for (int y = 0; y < 36; ++y) any |= column[y] = sixel[y][x];
        if (any && !inLetter) letters.emplace_back();
        if (any) letters.back().push_back(column);
        inLetter = any;
    }
    ASSERT_EQ(letters.size(), 6u) << "Z U D U Z E";
    EXPECT_EQ(letters[0], letters[4]) << "both Z";
    EXPECT_EQ(letters[1], letters[3]) << "both U";
    EXPECT_NE(letters[0], letters[1]);
    EXPECT_NE(letters[2], letters[5]);
    // Z: full bars at top and bottom joined by a diagonal from top right to bottom left.
    const auto& z = letters[0];
    const int width = static_cast<int>(z.size());
    int top = 0, bottom = 35;
    while (!z[0][top]) ++top;
    while (!z[0][bottom]) --bottom;
    for (const auto& col : z) EXPECT_TRUE(col[top] && col[bottom]);
    auto inkColumns = [&](int y) {
        std::vector<int> xs;
        for (int x = 0; x < width; ++x)
            if (z[x][y]) xs.push_back(x);
        return xs;
    };
    const auto upper = inkColumns(top + (bottom - top) / 4), lower = inkColumns(top + 3 * (bottom - top) / 4);
    ASSERT_FALSE(upper.empty());
    ASSERT_FALSE(lower.empty());
    EXPECT_GT(upper.front(), width / 2);
    EXPECT_LT(lower.back(), width / 2);
}

TEST_F(CeptWelcomePage, ModelOnlyWelcomeDrawsNothingAndRepaintsLikeTheDrawnOne) {
    cept.CeptWelcome(1);
    EXPECT_TRUE(host.rec.calls.empty());
    Repaint();
    FakeHost other;
    Cept drawn(other);
    drawn.CeptReset();
    drawn.CeptWelcome(0);
    EXPECT_EQ(ScreenDiff(Screen(), ScreenOf(other)), "");
    EXPECT_EQ(cept.PageText(1), drawn.PageText(1));
}

}  // namespace
}  // namespace zuduze::test
