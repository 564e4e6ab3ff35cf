// VT100 decoding into the buffers: cursor movement, control characters, wrap
// and scroll, erase, attributes, the escape parser, the beep and the page text.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tests/fake_host.h"
#include "vt100/vt100.h"

namespace zuduze {
namespace {

class VtDecode : public ::testing::Test {
protected:
    void SetUp() override {
        host.g.emulation = Emulation::Vt100;
        vt.VtReset();
        host.rec.Clear();
    }
    void Write(std::string_view s, int16_t mode = 0) {
        std::string text(s);
        vt.VtWrite(mode, text);
    }
    std::string Text(int row, int col, int n) const { return std::string(vt.TextRow(row).substr(col, n)); }
    // Every cell holds c with attribute character '1'; the attributes are plain again afterwards.
    void FillScreen(char c) {
        Write("\x1b[1m\x1b[H" + std::string(Vt100::kRows * Vt100::kColumns, c) + "\x1b[0m");
    }

    test::FakeHost host{80};
    Vt100 vt{host};
};

struct MoveCase {
    const char* name;
    const char* input;
    int row, col;
};

TEST_F(VtDecode, CursorPositionAndMovesAreClamped) {
    const MoveCase cases[] = {
        {"comma ends the row number", "\x1b[24,1f", 23, 0},
        {"row and column", "\x1b[10;20H", 9, 19},
        {"no parameters is home", "\x1b[5;5H\x1b[H", 0, 0},
        {"beyond the screen", "\x1b[99;99H", 23, 79},
        {"zero is the first", "\x1b[9;9H\x1b[0;0f", 0, 0},
        {"row only", "\x1b[12H", 11, 0},
        {"column only", "\x1b[;7H", 0, 6},
        {"third parameter ignored", "\x1b[3;4;5H", 2, 3},
        {"sign is not a digit", "\x1b[-3;5H", 0, 4},
        {"huge row saturates", "\x1b[999999999999;2H", 23, 1},
        {"down stops at the bottom", "\x1b[23;1H\x1b[5B", 23, 0},
        {"left stops at the edge", "\x1b[1;3H\x1b[5D", 0, 0},
        {"up one by default", "\x1b[5;5H\x1b[A", 3, 4},
        {"down one by default", "\x1b[5;5H\x1b[B", 5, 4},
        {"right one by default", "\x1b[5;5H\x1b[C", 4, 5},
        {"left one by default", "\x1b[5;5H\x1b[D", 4, 3},
        {"zero counts as one", "\x1b[5;5H\x1b[0A", 3, 4},
        {"up stops at the top", "\x1b[5;5H\x1b[200A", 0, 4},
        {"right stops at column 79", "\x1b[5;5H\x1b[200C", 4, 79},
        {"only the first count", "\x1b[7;1H\x1b[2;9A", 4, 0},
        {"huge move", "\x1b[5;5H\x1b[999999999999999B", 23, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vt.VtReset();
        Write(c.input);
        EXPECT_EQ(vt.Row(), c.row);
        EXPECT_EQ(vt.Col(), c.col);
        EXPECT_FALSE(vt.EscapeActive());
        EXPECT_EQ(vt.TextRow(c.row), std::string(80, ' ')) << "a sequence prints nothing";
    }
}

struct ControlCase {
    const char* name;
    std::string input;
    int row, col;
    int checkRow;
    std::string rowStart;  // expected start of checkRow
};

TEST_F(VtDecode, ControlCharacters) {
    const ControlCase cases[] = {
        {"BS overwrites", "abc\bd", 0, 3, 0, "abd "},
        {"BS at home stays", "\b", 0, 0, 0, " "},
        {"BS at column 0 goes to the row above", "\x1b[4;1H\b", 2, 79, 2, " "},
        {"BS after the 80th character", std::string(80, 'a') + "\bz", 0, 80, 0, std::string(79, 'a') + "z"},
        {"HT moves one column", "a\tb", 0, 3, 0, "a b "},
        {"HT at column 79 goes to the next row", "\x1b[6;80H\t", 6, 0, 6, " "},
        {"HT at the last cell stays", "\x1b[24;80H\t", 23, 79, 23, " "},
        {"LF keeps the column", "ab\nc", 1, 3, 1, "  c "},
        {"CR returns", "ab\rc", 0, 1, 0, "cb "},
        {"FF moves down", "\fx", 1, 1, 1, "x "},
        {"FF at the bottom does not scroll", "\x1b[24;1Hx\f", 23, 1, 23, "x "},
        {"VT moves up", "\x1b[6;3H\vx", 4, 3, 4, "  x "},
        {"VT at the top stays", "\vx", 0, 1, 0, "x "},
        {"other controls ignored", std::string("\x01\x02\x0e\x1a\x1c\x1f\0", 7) + "a", 0, 1, 0, "a "},
        {"top bit cleared on characters", "\xc1\xe2", 0, 2, 0, "Ab "},
        {"top bit cleared on controls", "xy\x8d" "z", 0, 1, 0, "zy "},
        {"0x9B is an ESC", "\x9b[5;5Hq", 4, 5, 4, "    q "},
        {"DEL is stored", "\x7f\xff", 0, 2, 0, "\x7f\x7f "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vt.VtReset();
        Write(c.input);
        EXPECT_EQ(vt.Row(), c.row);
        EXPECT_EQ(vt.Col(), c.col);
        EXPECT_EQ(Text(c.checkRow, 0, static_cast<int>(c.rowStart.size())), c.rowStart);
    }
}

TEST_F(VtDecode, The81stCharacterWrapsAndScrollsAtTheBottom) {
    Write(std::string(80, 'a'));
    EXPECT_EQ(vt.Row(), 0);
    EXPECT_EQ(vt.Col(), 80) << "the wrap waits for the next character";
    Write("b");
    EXPECT_EQ(Text(1, 0, 2), "b ");
    EXPECT_EQ(vt.Row(), 1);
    EXPECT_EQ(vt.Col(), 1);

    vt.VtReset();
    Write("\x1b[1;1Htop\x1b[2;1Hsecond\x1b[7m\x1b[24;1H" + std::string(80, 'z') + "\x1b[0mn");
    EXPECT_EQ(Text(0, 0, 7), "second ") << "row 0 left the screen";
    EXPECT_EQ(vt.TextRow(22), std::string(80, 'z'));
    EXPECT_EQ(vt.AttributeRow(22), std::string(80, '7')) << "attributes move with their text";
    EXPECT_EQ(Text(23, 0, 2), "n ");
    EXPECT_EQ(vt.AttributeRow(23).substr(0, 2), "00");
    EXPECT_EQ(vt.Row(), 23);
    EXPECT_EQ(vt.Col(), 1);

    Write("\n");
    EXPECT_EQ(Text(22, 0, 2), "n ") << "LF at the bottom scrolls";
    EXPECT_EQ(vt.TextRow(23), std::string(80, ' '));
    EXPECT_EQ(vt.AttributeRow(23), std::string(80, '0'));
    EXPECT_EQ(vt.Col(), 1);
}

struct EraseCase {
    const char* sequence;
    // Blanked cells: rows before firstRow untouched; on firstRow columns from..to; rows between
    // wholeFrom and wholeTo entirely.
    int row, from, to;
    int wholeFrom, wholeTo;
};

TEST_F(VtDecode, EraseInLineAndInDisplay) {
    const EraseCase cases[] = {
        {"\x1b[K", 5, 10, 79, -1, -1},  {"\x1b[0K", 5, 10, 79, -1, -1}, {"\x1b[1K", 5, 0, 10, -1, -1},
        {"\x1b[2K", 5, 0, 79, -1, -1},  {"\x1b[3K", -1, 0, 0, -1, -1},  {"\x1b[1;2K", 5, 0, 10, -1, -1},
        {"\x1b[J", 5, 10, 79, 6, 23},   {"\x1b[0J", 5, 10, 79, 6, 23},  {"\x1b[1J", 5, 0, 10, 0, 4},
        {"\x1b[2J", -1, 0, 0, 0, 23},   {"\x1b[5J", -1, 0, 0, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sequence + 1);
        vt.VtReset();
        FillScreen('x');
        Write(std::string("\x1b[6;11H") + c.sequence);
        EXPECT_EQ(vt.Row(), 5);
        EXPECT_EQ(vt.Col(), 10) << "erasing does not move the cursor";
        for (int r = 0; r < Vt100::kRows; ++r) {
            for (int col = 0; col < Vt100::kColumns; ++col) {
                const bool blank = (r == c.row && col >= c.from && col <= c.to) || (r >= c.wholeFrom && r <= c.wholeTo);
                ASSERT_EQ(vt.TextRow(r)[col], blank ? ' ' : 'x') << "row " << r << " col " << col;
                ASSERT_EQ(vt.AttributeRow(r)[col], blank ? '0' : '1') << "row " << r << " col " << col;
            }
        }
    }
}

TEST_F(VtDecode, EraseAfterTheLastColumn) {
    Write("\x1b[4;1H" + std::string(80, 'x') + "\x1b[K");
    EXPECT_EQ(vt.TextRow(3), std::string(80, 'x')) << "to the end of the row: nothing is left";
    Write("\x1b[1K");
    EXPECT_EQ(vt.TextRow(3), std::string(80, ' ')) << "from the start: the whole row";
    EXPECT_EQ(vt.Col(), 80);
}

struct SgrCase {
    const char* sequence;
    const char* attribute;  // vtAttribute afterwards
    char stored;            // attribute character of the next cell
};

TEST_F(VtDecode, SgrParameterTextIsWhatCellsStore) {
    const SgrCase cases[] = {
        {"\x1b[1;4m", "4m", '4'}, {"\x1b[m", "m", 'm'},    {"\x1b[0m", "0m", '0'},  {"\x1b[7m", "7m", '7'},
        {"\x1b[8m", "8m", '8'},   {"\x1b[5m", "5m", '5'},  {"\x1b[1;31m", "1", '1'}, {"\x1b[31m", "0", '0'},
        {"\x1b[36;5m", "5m", '5'}, {"\x1b[;m", "m", 'm'},  {"\x1b[4;99m", "4", '4'}, {"\x1b[2m", "0", '0'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sequence + 1);
        vt.VtReset();
        Write(std::string(c.sequence) + "ab");
        EXPECT_EQ(vt.Attribute(), c.attribute);
        EXPECT_EQ(vt.AttributeRow(0).substr(0, 3), std::string(2, c.stored) + "0");
        EXPECT_EQ(Text(0, 0, 3), "ab ");
    }
}

TEST_F(VtDecode, EscapeSequenceParsing) {
    Write("ab\x1b[?25hc");
    EXPECT_EQ(Text(0, 0, 4), "abc ") << "a private sequence is swallowed";

    vt.VtReset();
    Write("\x1b" "7x\x1b" "8y");
    EXPECT_EQ(Text(0, 0, 3), "xy ") << "ESC 7 ends the sequence and drops the 7";

    vt.VtReset();
    Write("\x1b[6;1H\x1b[" + std::string(14, '0') + "3A");
    EXPECT_EQ(vt.Row(), 2) << "16 non-letters still make a sequence";

    vt.VtReset();
    Write("\x1b[" + std::string(16, '1') + "AB");
    EXPECT_FALSE(vt.EscapeActive());
    EXPECT_EQ(Text(0, 0, 3), "AB ") << "the 17th non-letter abandons the sequence unseen";
    EXPECT_EQ(vt.Row(), 0);

    vt.VtReset();
    Write("\x1b[" + std::string(300, ';') + "H");
    EXPECT_EQ(Text(0, 0, 3), std::string(300 - 16, ';').substr(0, 3));
    EXPECT_EQ(vt.Row(), 3);
    EXPECT_EQ(vt.Col(), 300 - 16 + 1 - 3 * 80) << "the rest of the text is printed";

    vt.VtReset();
    Write("x\x1b[1");
    EXPECT_TRUE(vt.EscapeActive()) << "an incomplete sequence waits for the next block";
    EXPECT_EQ(vt.EscapeBuffer(), "[1");
    Write("0;20Hy");
    EXPECT_EQ(vt.Row(), 9);
    EXPECT_EQ(vt.Col(), 20);
    EXPECT_EQ(Text(9, 19, 2), "y ");

    vt.VtReset();
    Write("\x1b");
    Write("[2;3H");
    EXPECT_EQ(vt.Row(), 1);
    EXPECT_EQ(vt.Col(), 2);

    vt.VtReset();
    Write("\x1b[5X\x1b[2M\x1b[3h");
    EXPECT_EQ(vt.Row(), 0);
    EXPECT_EQ(vt.Col(), 0) << "other final letters do nothing";
    EXPECT_EQ(vt.TextRow(0), std::string(80, ' '));
}

TEST_F(VtDecode, BellBeepsOnlyWithSound) {
    for (int sound : {0, 1}) {
        vt.VtReset();
        host.beeps = 0;
        host.g.soundOn = static_cast<int16_t>(sound);
        Write("a\ab\a");
        EXPECT_EQ(host.beeps, 2 * sound);
        EXPECT_EQ(Text(0, 0, 3), "ab ");
    }
}

TEST_F(VtDecode, Mode8ReturnsThePageAndChangesNothing) {
    Write("\x1b[3;5Hhello\x1b[7mX\x1b[24;80Hq\x1b[1");
    std::string expected;
    for (int r = 0; r < Vt100::kRows; ++r) expected += vt.TextRow(r);
    host.rec.Clear();

    for (std::string text : {std::string("memo"), std::string()}) {
        int16_t mode = 8;
        vt.VtWrite(mode, text);
        ASSERT_EQ(text.size(), 1920u);
        EXPECT_EQ(text, expected);
        EXPECT_EQ(text.substr(2 * 80 + 4, 6), "helloX");
    }
    EXPECT_TRUE(host.rec.calls.empty());
    EXPECT_EQ(vt.Row(), 23);
    EXPECT_EQ(vt.Col(), 80);
    EXPECT_TRUE(vt.EscapeActive()) << "the pending sequence survives";
    Write("0;10H");
    EXPECT_EQ(vt.Row(), 9);
}

TEST_F(VtDecode, ResetClearsEverythingAndLaysOut) {
    Write("\x1b[7mtext\x1b[5;5H\x1b[1");
    host.setscreens = 0;
    host.rec.Clear();
    vt.VtReset();
    EXPECT_EQ(host.setscreens, 1);
    EXPECT_TRUE(host.rec.calls.empty()) << "reset draws nothing";
    EXPECT_EQ(vt.Row(), 0);
    EXPECT_EQ(vt.Col(), 0);
    EXPECT_EQ(vt.Attribute(), "0");
    EXPECT_FALSE(vt.EscapeActive());
    for (int r = 0; r < Vt100::kRows; ++r) {
        EXPECT_EQ(vt.TextRow(r), std::string(80, ' '));
        EXPECT_EQ(vt.AttributeRow(r), std::string(80, '0'));
    }
}

}  // namespace
}  // namespace zuduze
