// CEPT decoder: control codes and cursor wrapping, character intake, the
// page snapshot and repaint, the tick timer, and streams of bad input.
#include <QImage>
#include <cstdint>
#include <functional>

#include "tests/test_cept_fixture.h"

namespace zuduze::test {
namespace {

using CeptControl = CeptTest;

struct WrapCase {
    const char* name;
    int row, col;  // start
    char code;
    int wantRow, wantCol;
};

TEST_F(CeptControl, CursorMovesWrapAtThePageCorners) {
    const WrapCase cases[] = {
        {"LF on row 24", 24, 5, '\x0A', 1, 5},   {"VT on row 1", 1, 5, '\x0B', 24, 5},
        {"BS at 1,1", 1, 1, '\x08', 24, 40},     {"HT at column 40", 3, 40, '\x09', 4, 1},
        {"HT at 24,40", 24, 40, '\x09', 1, 1},   {"BS at column 1", 5, 1, '\x08', 4, 40},
        {"LF mid page", 7, 12, '\x0A', 8, 12},   {"VT mid page", 7, 12, '\x0B', 6, 12},
        {"CR keeps the row", 9, 30, '\x0D', 9, 1}, {"RS homes", 9, 30, '\x1E', 1, 1},
        {"NUL ignored", 9, 30, '\x00', 9, 30},   {"unknown code ignored", 9, 30, '\x1F', 9, 30},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        MoveTo(k.row, k.col);
        ASSERT_EQ(Row(), k.row);
        ASSERT_EQ(Col(), k.col);
        Write(std::string(1, k.code));
        EXPECT_EQ(Row(), k.wantRow);
        EXPECT_EQ(Col(), k.wantCol);
    }
    EXPECT_EQ(host.rec.Count("TextOut"), 0) << "moving the hidden cursor draws nothing";
}

TEST_F(CeptControl, RowStartResetsColoursAndMovementReDerivesThem) {
    Write(Esc('A') + Esc(']') + "abc" + Esc('X') + "d");
    EXPECT_EQ(cept.State().bg, 4);
    EXPECT_NE(cept.State().attr & AttrConceal, 0);
    Write("\r");
    EXPECT_EQ(Row(), 1);
    EXPECT_EQ(cept.State().fg, host.g.foregroundIndex);
    EXPECT_EQ(cept.State().bg, host.g.backgroundIndex);
    EXPECT_EQ(cept.State().attr, 0);
    // HT onto "b" takes the state stored after it: red on red.
    Write("\x09\x09\x09");
    EXPECT_EQ(Col(), 4);
    EXPECT_EQ(cept.State().fg, 4);
    EXPECT_EQ(cept.State().bg, 4);
    EXPECT_NE(cept.State().attr & AttrNewBackground, 0);
    // An empty row gives the defaults.
    Write("\x0A");
    EXPECT_EQ(cept.State().fg, host.g.foregroundIndex);
    EXPECT_EQ(cept.State().attr, 0);
}

TEST_F(CeptControl, EscapeSplitAcrossBlocksEqualsOneBlock) {
    // The blocks as received; "" stands for a repaint between two blocks.
    struct Case {
        const char* name;
        std::vector<std::string> blocks;
    } cases[] = {
        {"ESC, letter", {"\x1B" "Abc\x1B", "Dxy"}},
        {"ESC, repaint, letter", {"\x1B" "Abc\x1B", "", "Dxy"}},
    };
    for (const Case& c : cases) {
        FakeHost h, other;
        Cept split(h), whole(other);
        split.CeptReset();
        whole.CeptReset();
        std::string all;
        for (std::string b : c.blocks) {
            int16_t mode = b.empty() ? 8 : 0;
            all += b;
            split.CeptWrite(mode, b);
        }
        int16_t mode = 0;
        whole.CeptWrite(mode, all);
        for (int col = 1; col <= 6; ++col) {
            EXPECT_EQ(split.Cell(1, col).code, whole.Cell(1, col).code) << c.name << " col " << col;
            EXPECT_EQ(split.Cell(1, col).fgPlus1, whole.Cell(1, col).fgPlus1) << c.name << " col " << col;
        }
        EXPECT_EQ(split.Cell(1, 4).code, 0xC4) << c.name;
        EXPECT_EQ(split.Cell(1, 5).fgPlus1 - 1, 1) << c.name << ": blue after ESC D";
    }
}

TEST_F(CeptControl, ControlCodeBetweenEscAndLetterKeepsTheEscapeButFormFeedClearsIt) {
    Write("\x1B\x09" "A");
    EXPECT_EQ(Code(1, 2), 0xC1);
    Write("\x1B\x0C" "A");
    EXPECT_EQ(Code(1, 1), 'A');
    EXPECT_EQ(cept.State().escPending, 0);
}

TEST_F(CeptControl, BellSoundsOnlyWithSoundOn) {
    Write("\x07");
    EXPECT_EQ(host.beeps, 0);
    host.g.soundOn = 1;
    Write("\x07\x07");
    EXPECT_EQ(host.beeps, 2);
    EXPECT_EQ(Code(1, 1), 0) << "control codes are never stored";
}

using CeptIntake = CeptTest;

TEST_F(CeptIntake, FortyCharactersWrapToTheNextRowAndRow24ToRow1) {
    Write(std::string(40, 'a'));
    EXPECT_EQ(Row(), 2);
    EXPECT_EQ(Col(), 1);
    EXPECT_EQ(cept.Row(1).usedLength, 40);
    MoveTo(24, 1);
    Write(std::string(40, 'z'));
    EXPECT_EQ(Row(), 1);
    EXPECT_EQ(Col(), 1);
    Write("b");
    EXPECT_EQ(Code(1, 1), 'b') << "the page does not scroll";
    EXPECT_EQ(Code(24, 40), 'z');
}

TEST_F(CeptIntake, UnderscoreIsStoredAndShownAsHash) {
    Write("a_b");
    EXPECT_EQ(Code(1, 2), '#');
    EXPECT_EQ(ShownAt(Screen(), 1, 2).glyph, '#');
}

struct RawCase {
    std::string stream;
    int storedCode;
    int fg;  // of the letter after the attribute
};

TEST_F(CeptIntake, RawAttributeBytesActAsTheirEscLetterAndAreStoredAsReceived) {
    const RawCase cases[] = {
        {"\x80" "x", 0x80, 0},         {Esc('@') + "x", 0xC0, 0},
        {"\x81" "x", 0x81, 4},         {Esc('A') + "x", 0xC1, 4},
        {"\xC1" "x", 0xC1, 4},         {"\x83" "x", 0x83, 14},
        {"\x97" "x", 0x97, 7},         {"\xA1" "x", 0xA1, 7},  // no letter: no effect
        {"\x1B\x81" "x", 0x81, 4},     {"\xE1" "x", 0xE1, 7},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::PrintToString(k.stream));
        Write("\x0C" + k.stream);
        EXPECT_EQ(Code(1, 1), k.storedCode);
        EXPECT_EQ(Code(1, 2), 'x');
        EXPECT_EQ(Fg(1, 2), k.fg);
    }
    Write("\x0C\x9D" "x");  // raw new background takes the foreground
    EXPECT_EQ(Bg(1, 2), host.g.foregroundIndex);
}

TEST_F(CeptIntake, SameAttributeAgainOnlyMovesTheCursor) {
    Write(Esc('B') + "abc\r");
    host.rec.Clear();
    const int before = cept.Row(1).usedLength;
    Write(Esc('B'));
    EXPECT_TRUE(host.rec.calls.empty());
    EXPECT_EQ(Col(), 2);
    EXPECT_EQ(cept.Row(1).usedLength, before);
    EXPECT_EQ(cept.State().fg, 2) << "the state after the attribute cell";
}

TEST_F(CeptIntake, AttributeOverAPlainLetterIsNotARemoval) {
    // Plain "M" and "H" must not be taken for double height or flash.
    Write("MHab\r");
    Write(Esc('A'));
    EXPECT_EQ(cept.Row(1).doubleHeight, 0);
    EXPECT_EQ(cept.Row(1).flashes, 0);
    Write(Esc('B'));
    EXPECT_EQ(cept.Row(1).doubleHeight, 0);
    EXPECT_EQ(Fg(1, 4), 2);
}

using CeptModes = CeptTest;

TEST_F(CeptModes, MemoReturnsTheNineHundredSixtyCharacterPageAndDrawsNothing) {
    Write("\x1E" + Esc('A') + "Titolo\x0A\x0A\x0A\x09\x09" "x");
    host.rec.Clear();
    const std::string memo = Memo();
    ASSERT_EQ(memo.size(), 960u);
    EXPECT_EQ(memo.substr(0, 7), "\xC1Titolo");
    EXPECT_EQ(memo.substr(7, 33), std::string(33, ' '));
    EXPECT_EQ(memo[3 * 40 + 9], 'x');
    EXPECT_EQ(memo[3 * 40 + 8], ' ') << "cells never written read as spaces";
    EXPECT_TRUE(host.rec.calls.empty());
    EXPECT_EQ(cept.PageText(1), memo);
}

TEST_F(CeptModes, RebuildStreamTrimsRowsAndDecodesToTheSamePage) {
    Write("ab\r\n\n" + std::string(38, 'x') + "\r\n" + Esc('A') + "c");
    const std::string page = cept.PageText(0);
    std::string want = "\x0C" "ab\r\n\n" + std::string(38, 'x') + std::string(2, ' ') + "\xC1" "c\r\n";
    want.append(20, '\n');
    EXPECT_EQ(page, want);
}

TEST_F(CeptModes, ModelOnlyInputThenRepaintShowsWhatDrawingInputShows) {
    const std::string stream = "\x0C" + Esc('A') + Esc('M') + "Titolo grande\r\n\n" + Esc('Q') + "\x7F\x23" +
                               Esc('Z') + "\x7F" + Esc(']') + Esc('C') + "menu" + Esc('\\') + "\r\n" + Esc('F') +
                               Esc('H') + "lampeggia" + Esc('I') + " ferma  " + Esc('X') + "nascosto" +
                               std::string(45, 'w');
    FakeHost drawnHost;
    Cept drawn(drawnHost);
    drawn.CeptReset();
    int16_t mode = 0;
    std::string s = stream;
    drawn.CeptWrite(mode, s);

    Write(stream, 1);
    EXPECT_TRUE(host.rec.calls.empty()) << "mode 1 draws nothing";
    EXPECT_EQ(cept.PageText(1), drawn.PageText(1));
    Repaint();
    EXPECT_EQ(ScreenDiff(Screen(), ScreenOf(drawnHost)), "");
    if (!TerminalFamily().isEmpty()) {
        EXPECT_EQ(host.image.Image(), drawnHost.image.Image());
    }
}

TEST_F(CeptModes, RepaintKeepsTheCursorPlaceAndVisibility) {
    Write("abc\x11\x0A\x09\x09");
    ASSERT_EQ(cept.CursorPhase(), 1);
    Repaint();
    EXPECT_EQ(Row(), 2);
    EXPECT_EQ(Col(), 6);
    EXPECT_NE(cept.State().modeFlags & CursorVisible, 0);
    EXPECT_EQ(cept.CursorPhase(), 1);
    EXPECT_EQ(host.rec.calls.back().op, "TextOut");
    EXPECT_EQ(host.rec.calls.back().bk, Pal(8)) << "the block is drawn last";
    EXPECT_TRUE(host.timer1);

    Write("\x14");
    host.rec.Clear();
    Repaint();
    EXPECT_EQ(cept.State().modeFlags & CursorVisible, 0);
    for (const auto& c : host.rec.calls) {
        if (c.op == "TextOut") {
            EXPECT_NE(c.bk, Pal(8));
        }
    }
    EXPECT_FALSE(host.timer1);
}

TEST_F(CeptModes, RepaintDecodesTheModelOnTheWindowBackground) {
    Write(Esc('A') + "x");
    host.rec.Clear();
    cept.CeptRepaint();
    ASSERT_GE(host.rec.calls.size(), 3u);
    EXPECT_EQ(host.rec.calls[0].op, "SetBkMode");
    EXPECT_EQ(host.rec.calls[1].op, "SetBkColor");
    EXPECT_EQ(host.rec.calls[1].colour, Pal(0));
    EXPECT_EQ(ShownAt(Screen(), 1, 2).fg, Pal(4));

    host.minimized = true;
    host.rec.Clear();
    cept.CeptRepaint();
    EXPECT_TRUE(host.rec.calls.empty());
}

struct TimerCase {
    const char* name;
    std::string stream;
    int16_t mode;
    bool want;
};

TEST_F(CeptModes, TickTimerRunsExactlyWhileTheCursorIsShownOrSomethingFlashes) {
    const TimerCase cases[] = {
        {"plain text", "abc", 0, false},
        {"cursor on", "\x11", 0, true},
        {"tick keeps it", "", 4, true},
        {"snapshot keeps it", "memo", 8, true},
        {"cursor off", "\x14", 0, false},
        {"flash", Esc('H') + "x", 0, true},
        {"model only flash", "\x0C" + Esc('H') + "y", 1, true},
        {"flash removed", "\x1E" "z", 0, false},
        {"form feed", "\x0C" + Esc('H') + "w" + "\x0C", 0, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        host.timer1 = !k.want;
        Write(k.stream, k.mode);
        EXPECT_EQ(host.timer1, k.want);
    }
}

using CeptBadInput = CeptTest;

// Every reachable value stays inside the tables, and every draw inside the page.
void ExpectSane(const Cept& cept, const FakeHost& host) {
    const CeptState& s = cept.State();
    ASSERT_GE(s.row, 1);
    ASSERT_LE(s.row, 24);
    ASSERT_GE(s.col, 1);
    ASSERT_LE(s.col, 40);
    ASSERT_TRUE(s.fg >= 0 && s.fg < 16 && s.bg >= 0 && s.bg < 16) << s.fg << " " << s.bg;
    for (int r = 0; r <= 24; ++r) {
        ASSERT_GE(cept.Row(r).usedLength, 0);
        ASSERT_LE(cept.Row(r).usedLength, 40);
        for (int c = 1; c <= 40; ++c) {
            const CeptCell& cell = cept.Cell(r, c);
            ASSERT_TRUE(cell.fgPlus1 >= 0 && cell.fgPlus1 <= 16 && cell.bgPlus1 >= 0 && cell.bgPlus1 <= 16);
        }
    }
    EXPECT_EQ(cept.Row(0).usedLength, 0);
    EXPECT_EQ(cept.Row(0).doubleHeight, 0);
    for (const auto& c : host.rec.calls) {
        if (c.op != "TextOut") continue;
        ASSERT_GE(c.x, 0);
        ASSERT_LE(c.x + static_cast<int>(c.text.size()) * host.g.cellWidth, 40 * host.g.cellWidth);
        ASSERT_GE(c.y, host.g.screenTop);
        ASSERT_LT(c.y, host.g.screenTop + 24 * host.g.cellHeight);
    }
}

TEST_F(CeptBadInput, StreamsOfAnyBytesStayInsideThePage) {
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    const std::string attributeLetters = "@ABCDEFGPQRSTUVW]\\ZYLMHIX_^J";
    struct Kind {
        const char* name;
        std::function<char()> byte;
    } kinds[] = {
        {"any byte", [&] { return static_cast<char>(next() & 0xFF); }},
        {"control codes only", [&] { return static_cast<char>(next() & 0x1F); }},
        {"attributes and movement",
         [&] {
             const int k = next() % 10;
             if (k < 5) return static_cast<char>(attributeLetters[next() % attributeLetters.size()] | 0x80);
             if (k < 8) return "\x08\x09\x0A\x0B\x0D\x1E\x11"[next() % 7];
             return static_cast<char>(0x20 + next() % 0x60);
         }},
        {"double height everywhere",
         [&] { return "\xCD\xCD\xCC\x0A\x0B\x09\x08 x\x7F\xC8\xDD"[next() % 12]; }},
    };
    for (auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        for (int block = 0; block < 60; ++block) {
            std::string s;
            const int n = 1 + next() % 700;
            for (int i = 0; i < n; ++i) s += kind.byte();
            host.rec.Clear();
            host.minimized = block % 7 == 3;
            Write(s, static_cast<int16_t>(block % 5 == 4 ? 1 : 0));
            if (block % 9 == 8) Repaint();
            Tick();
            ExpectSane(cept, host);
            if (HasFatalFailure()) return;
        }
    }
}

TEST_F(CeptBadInput, ThousandsOfAttributesOnOneCellKeepCountersBounded) {
    // Re-rendering grows the counters; they must never come back to zero by wrapping.
    Write(Esc('A') + Esc('H') + "flash");
    std::string s;
    for (int i = 0; i < 65535; ++i) s += std::string("\r") + (i % 2 ? "\xC1" : "\xC2");
    Write(s, 1);
    EXPECT_NE(cept.State().flashCount, 0);
    EXPECT_NE(cept.Row(1).flashes, 0);
    EXPECT_TRUE(host.timer1);
    ExpectSane(cept, host);
}

}  // namespace
}  // namespace zuduze::test
