// VT100 on the screen: runs, colours of the attributes, erases, cursor,
// repaint, scrolling, minimised window and the welcome screen.
#include <gtest/gtest.h>

#include <QImage>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/fake_host.h"
#include "vt100/vt100.h"

namespace zuduze {
namespace {

constexpr QRgb kBlack = 0x000000, kGrey = 0xC0C0C0, kWhite = 0xFFFFFF, kLightBlue = 0x0000FF, kCyan = 0x008080;

void Write(Vt100& vt, std::string_view s, int16_t mode = 0) {
    std::string text(s);
    vt.VtWrite(mode, text);
}

// "TextOut x,y 'text'" / "FillRect x,y wxh" / "PatBlt x,y": the drawing, without colours.
std::vector<std::string> Drawing(const test::RecordingDc& rec) {
    std::vector<std::string> out;
    for (const auto& c : rec.calls) {
        const std::string at = std::to_string(c.x) + "," + std::to_string(c.y);
        if (c.op == "TextOut") out.push_back("TextOut " + at + " '" + c.text + "'");
        if (c.op == "FillRect") out.push_back("FillRect " + at + " " + std::to_string(c.w) + "x" + std::to_string(c.h));
        if (c.op == "PatBlt") out.push_back("PatBlt " + at);
    }
    return out;
}

class VtScreen : public ::testing::Test {
protected:
    void SetUp() override { Reset(0, 7); }
    void Reset(int background, int foreground) {
        host.g.emulation = Emulation::Vt100;
        host.g.backgroundIndex = static_cast<int16_t>(background);
        host.g.foregroundIndex = static_cast<int16_t>(foreground);
        vt.VtReset();
        host.rec.Clear();
    }
    void Write(std::string_view s, int16_t mode = 0) { zuduze::Write(vt, s, mode); }
    // The TextOut that drew exactly this text (the last one).
    const test::DcCall* TextOutOf(const std::string& text, bool* underline = nullptr) const {
        const auto& calls = host.rec.calls;
        for (int i = static_cast<int>(calls.size()) - 1; i >= 0; --i) {
            if (calls[i].op != "TextOut" || calls[i].text != text) continue;
            for (int j = i; underline && j >= 0; --j)
                if (calls[j].op == "SetFontStyle") {
                    *underline = calls[j].y != 0;
                    break;
                }
            return &calls[i];
        }
        return nullptr;
    }

    test::FakeHost host{80};
    Vt100 vt{host};
};

struct RunCase {
    const char* input;
    std::vector<std::string> drawing;
};

TEST_F(VtScreen, PrintableRunsAreOneTextOutEach) {
    const RunCase cases[] = {
        {"hello", {"TextOut 0,20 'hello'"}},
        {"abc\bd", {"TextOut 0,20 'abc'", "TextOut 16,20 'd'"}},
        {"ab\x1b[5;5Hcd", {"TextOut 0,20 'ab'", "TextOut 32,84 'cd'"}},
        {"ab\ncd", {"TextOut 0,20 'ab'", "TextOut 16,36 'cd'"}},
        {"ab\a\x01" "cd", {"TextOut 0,20 'abcd'"}},
        {"ab\x1b[1mcd", {"TextOut 0,20 'ab'", "TextOut 16,20 'cd'"}},
        {"\x1b[1;80Hxy", {"TextOut 632,20 'x'", "TextOut 0,36 'y'"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        Reset(0, 7);
        Write(c.input);
        EXPECT_EQ(Drawing(host.rec), c.drawing);
    }
}

struct ColourCase {
    int background, foreground;
    const char* sequence;
    QRgb text, back;
    bool underline;
};

TEST_F(VtScreen, AttributeColours) {
    const ColourCase cases[] = {
        {0, 7, "", kGrey, kBlack, false},
        {0, 7, "\x1b[1m", kLightBlue, kBlack, false},
        {0, 7, "\x1b[5m", kCyan, kBlack, false},
        {0, 7, "\x1b[4m", kGrey, kBlack, true},
        {0, 7, "\x1b[1;4m", kLightBlue, kBlack, true},
        {0, 7, "\x1b[1m\x1b[4m", kLightBlue, kBlack, true},
        {0, 7, "\x1b[1;4m\x1b[0m", kGrey, kBlack, false},
        {0, 7, "\x1b[1;4m\x1b[m", kGrey, kBlack, false},
        {0, 7, "\x1b[7m", kBlack, kGrey, false},
        {0, 7, "\x1b[7m\x1b[1m", kLightBlue, kGrey, false},
        {0, 7, "\x1b[7m\x1b[7m", kBlack, kGrey, false},
        {0, 7, "\x1b[8m", kBlack, kBlack, false},
        {0, 7, "\x1b[1;31;44m", kLightBlue, kBlack, false},
        {0, 15, "\x1b[7m", kBlack, kWhite, false},
        {7, 0, "", kBlack, kGrey, false},
        {7, 0, "\x1b[7m", kGrey, kBlack, false},
        {7, 0, "\x1b[0m\x1b[7m", kGrey, kBlack, false},
        {7, 0, "\x1b[0m\x1b[7m\x1b[0m\x1b[7m", kGrey, kBlack, false},
        {7, 0, "\x1b[8m", kGrey, kGrey, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("bg ") + std::to_string(c.background) + " " + (c.sequence[0] ? c.sequence + 1 : ""));
        Reset(c.background, c.foreground);
        Write(std::string(c.sequence) + "x");
        bool underline = false;
        const test::DcCall* call = TextOutOf("x", &underline);
        ASSERT_NE(call, nullptr);
        EXPECT_EQ(call->colour, c.text);
        EXPECT_EQ(call->bk, c.back);
        EXPECT_EQ(underline, c.underline);
        EXPECT_EQ(host.rec.Count("SetBkMode"), 1);
        EXPECT_EQ(host.rec.calls.front().x, OPAQUE);
    }
}

struct EraseDrawCase {
    const char* sequence;
    std::vector<std::string> drawing;
};

TEST_F(VtScreen, ErasesDrawExactlyTheBlankedCells) {
    const std::string spaces70(70, ' '), spaces80(80, ' ');
    std::vector<std::string> clear;
    for (int r = 0; r < 24; ++r) clear.push_back("TextOut 0," + std::to_string(20 + 16 * r) + " '" + spaces80 + "'");
    const EraseDrawCase cases[] = {
        {"\x1b[K", {"TextOut 80,100 '" + spaces70 + "'"}},
        {"\x1b[1K", {"FillRect 0,100 88x16"}},
        {"\x1b[2K", {"FillRect 0,100 640x16"}},
        {"\x1b[J", {"TextOut 80,100 '" + spaces70 + "'", "FillRect 0,116 640x288"}},
        {"\x1b[1J", {"FillRect 0,20 640x80", "FillRect 0,100 88x16"}},
        {"\x1b[2J", clear},
        {"\x1b[3K", {}},
        {"\x1b[3J", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sequence + 1);
        Write(std::string("\x1b[6;11H"));
        host.rec.Clear();
        Write(c.sequence);
        EXPECT_EQ(Drawing(host.rec), c.drawing);
    }

    host.rec.Clear();
    Write("\x1b[24;1H\x1b[J");
    EXPECT_EQ(Drawing(host.rec), std::vector<std::string>{"TextOut 0,388 '" + spaces80 + "'"}) << "nothing below the last row";
    host.rec.Clear();
    Write("\x1b[1;1H" + std::string(80, 'x') + "\x1b[J");
    EXPECT_EQ(Drawing(host.rec), (std::vector<std::string>{"TextOut 0,20 '" + std::string(80, 'x') + "'",
                                                          "FillRect 0,36 640x368"}))
        << "past the last column only the rows below are erased";
}

TEST_F(VtScreen, ErasesUseTheCurrentColoursButClearScreenIsPlain) {
    Write("\x1b[2J\x1b[6;1H\x1b[7m\x1b[2K");
    ASSERT_EQ(host.rec.calls.back().op, "FillRect");
    EXPECT_EQ(host.rec.calls.back().bk, kGrey);
    EXPECT_EQ(host.CellCentre(5, 40), kGrey);
    EXPECT_EQ(host.CellCentre(6, 40), kBlack);

    host.rec.Clear();
    Write("\x1b[2J");
    EXPECT_EQ(host.rec.Count("TextOut"), 24);
    for (const auto& c : host.rec.calls)
        if (c.op == "TextOut") {
            EXPECT_EQ(c.bk, kBlack);
        }
    EXPECT_EQ(host.CellCentre(5, 40), kBlack);
    EXPECT_EQ(vt.Attribute(), "0") << "clearing the screen resets the attributes";
}

TEST_F(VtScreen, CursorIsAnInvertedCellOnlyWhileConnected) {
    host.g.STprg = stprg::kOpen;
    Write("\x1b[2Jab");
    EXPECT_EQ(Drawing(host.rec).back(), "PatBlt 16,20");
    EXPECT_EQ(host.rec.calls.back().colour, DSTINVERT);
    EXPECT_EQ(host.rec.calls.back().w, 8);
    EXPECT_EQ(host.rec.calls.back().h, 16);
    EXPECT_TRUE(vt.CursorShown());
    EXPECT_EQ(host.CellCentre(0, 2), kWhite);

    host.rec.Clear();
    Write("c");
    EXPECT_EQ(Drawing(host.rec), (std::vector<std::string>{"PatBlt 16,20", "TextOut 16,20 'c'", "PatBlt 24,20"}))
        << "hidden before the text is drawn, shown after";
    EXPECT_EQ(host.CellCentre(0, 3), kWhite);

    host.rec.Clear();
    Write("\x1b[1;1H" + std::string(80, 'a'));
    EXPECT_EQ(Drawing(host.rec).back(), "PatBlt 632,20") << "after the 80th character it waits on the last column";

    for (int16_t state : {0, 1, 3, 4, 5}) {
        SCOPED_TRACE(state);
        Reset(0, 7);
        host.g.STprg = state;
        Write("\x1b[2Jab");
        EXPECT_EQ(host.rec.Count("PatBlt"), 0);
        EXPECT_FALSE(vt.CursorShown());
        EXPECT_EQ(host.CellCentre(0, 2), kBlack);
    }
}

TEST_F(VtScreen, MinimisedDrawsNothingButTheBuffersChange) {
    test::FakeHost twin(80);
    Vt100 reference(twin);
    for (auto* h : {&host, &twin}) h->g.STprg = stprg::kOpen;
    const std::string stream =
        "\x1b[2Jhello\x1b[7m inverse\x1b[0m\r\n\x1b[24;1Hbottom\n\nscrolled\x1b[1K\x1b[5;5H\x1b[J\x1b[1mend";

    host.minimized = true;
    Write(stream);
    Write(stream);
    vt.VtRepaint();
    EXPECT_TRUE(host.rec.calls.empty());

    zuduze::Write(reference, stream);
    zuduze::Write(reference, stream);
    for (int r = 0; r < Vt100::kRows; ++r) {
        ASSERT_EQ(vt.TextRow(r), reference.TextRow(r)) << r;
        ASSERT_EQ(vt.AttributeRow(r), reference.AttributeRow(r)) << r;
    }
    EXPECT_EQ(vt.Row(), 4);
    EXPECT_EQ(vt.Col(), 7);

    host.minimized = false;
    vt.VtRepaint();
    EXPECT_TRUE(host.image.Image() == twin.image.Image()) << "the repaint after restoring shows the current content";
}

TEST_F(VtScreen, Mode1FillsTheBuffersWithoutDrawing) {
    host.g.STprg = stprg::kOpen;
    Write("\x1b[2J\x1b[24;1Hquiet\n\n\x1b[K", 1);
    EXPECT_TRUE(host.rec.calls.empty());
    EXPECT_EQ(vt.TextRow(21).substr(0, 6), "quiet ");
    host.rec.Clear();
    Write("!");
    EXPECT_EQ(Drawing(host.rec).front(), "TextOut 40,388 '!'") << "mode 0 draws again";
}

// A screen whose cells were all drawn from plain, so the repaint must reproduce it.
const char* const kMixedScreen =
    "\x1b[2Jplain \x1b[1mblue\x1b[0m \x1b[4munder\x1b[0m \x1b[5mcyan\x1b[0m \x1b[7minverse\x1b[0m \x1b[8mhidden\x1b[0m"
    "\x1b[4;1H\x1b[7m                                                                     inverse row"
    "\x1b[0m\x1b[5;1Hplain row after it\x1b[10;40H\x1b[1mA\x1b[0mB\x1b[5mC\x1b[0m\x1b[24;1Hlast";

TEST_F(VtScreen, RepaintReproducesTheScreen) {
    for (int background : {0, 7}) {
        SCOPED_TRACE(background);
        Reset(background, background ? 0 : 7);
        Write(kMixedScreen);
        const QImage before = host.image.Image().copy();
        host.image.Image().fill(0xFF123456);
        host.rec.Clear();
        vt.VtRepaint();
        EXPECT_EQ(host.image.Image().copy(0, 20, 640, 384), before.copy(0, 20, 640, 384));
        std::vector<std::string> row1, row4;
        for (const auto& c : host.rec.calls) {
            if (c.op == "TextOut" && c.y == 36) row1.push_back(c.text);
            if (c.op == "TextOut" && c.y == 84) row4.push_back(c.text);
        }
        EXPECT_EQ(row1, std::vector<std::string>{std::string(80, ' ')}) << "a plain row is one call";
        EXPECT_EQ(row4.size(), 1u);
        EXPECT_EQ(host.rec.Count("PatBlt"), 0);
    }
}

TEST_F(VtScreen, RepaintKeepsTheAttributesInForce) {
    // Light blue and underlined stay in force across a repaint, called or made by a scroll.
    for (int how = 0; how < 3; ++how) {
        SCOPED_TRACE(how);
        Reset(0, 7);
        vt.SetStepwiseDrawing(how == 2);
        Write("\x1b[2J\x1b[1;4m");
        if (how == 0) {
            vt.VtRepaint();
            Write("x");
        } else {
            Write("\x1b[24;1H\nx");
        }
        bool underline = false;
        const test::DcCall* x = TextOutOf("x", &underline);
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(x->colour, kLightBlue);
        EXPECT_TRUE(underline);
        EXPECT_EQ(vt.Attribute(), "4m");
    }
}

TEST_F(VtScreen, RepaintKeepsTheCursor) {
    host.g.STprg = stprg::kOpen;
    Write("\x1b[2J\x1b[3;5Hab");
    host.rec.Clear();
    vt.VtRepaint();
    EXPECT_EQ(Drawing(host.rec).front(), "PatBlt 48,52");
    EXPECT_EQ(Drawing(host.rec).back(), "PatBlt 48,52");
    EXPECT_EQ(host.CellCentre(2, 6), kWhite);
    EXPECT_EQ(host.CellCentre(2, 7), kBlack);
}

TEST_F(VtScreen, ScrollRepaintsTheWholeScreenOncePerBlock) {
    vt.SetStepwiseDrawing(true);
    Write("\x1b[2J\x1b[24;1Hx");
    host.rec.Clear();
    Write("\n");
    EXPECT_EQ(host.rec.Count("TextOut"), 24) << "no pixel scrolling: every row is drawn again";
    EXPECT_EQ(TextOutOf("x" + std::string(79, ' '))->y, 20 + 22 * 16);

    vt.SetStepwiseDrawing(false);
    std::string lines;
    for (int i = 0; i < 100; ++i) lines += "line " + std::to_string(i) + "\r\n";
    host.rec.Clear();
    Write(lines);
    EXPECT_LE(host.rec.Count("TextOut"), 24 + 24) << "the repaints of one block are made once, at its end";
    EXPECT_EQ(vt.TextRow(22).substr(0, 8), "line 99 ");
}

// Streams of everything the decoder knows, with the odd broken sequence and 8-bit byte.
std::string RandomStream(std::mt19937& rng, int pieces) {
    static const char* const kSgr[] = {"0", "1", "4", "5", "7", "8", "", "1;4", "7;1", "31", "0;7", "4;5", "8;0"};
    static const char* const kOther[] = {"\x1b[?25h", "\x1b" "7", "\x1b[1;2;3;4;5;6;7;8;9", "\x1b[2J", "\a", "\t", "\b",
                                        "\f", "\v", "\r", "\n", "\r\n", "\xc1\xe2\x9b[H", "\x01\x1f", "\x1b[K"};
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    std::string s;
    for (int i = 0; i < pieces; ++i) {
        switch (pick(9)) {
        case 0:
        case 1:
        case 2: s.append(static_cast<std::size_t>(1 + pick(90)), static_cast<char>('!' + pick(94))); break;
        case 3: s += "\x1b[" + std::to_string(pick(30)) + ";" + std::to_string(pick(90)) + "H"; break;
        case 4: s += "\x1b[" + std::to_string(pick(30)) + "ABCD"[pick(4)]; break;
        case 5: s += "\x1b[" + std::to_string(pick(3)) + "KKJ"[pick(3)]; break;
        case 6: s += std::string("\x1b[") + kSgr[pick(13)] + "m"; break;
        case 7: s += kOther[pick(15)]; break;
        default: s += "\r\n\n"; break;
        }
    }
    return s;
}

// Decodes the blocks with the scroll repaint held to the end of each block and with every
// repaint made at once; the images must agree after every block.
struct HeldAndStepwise {
    explicit HeldAndStepwise(int background, int16_t connection) {
        stepwise.SetStepwiseDrawing(true);
        for (auto* h : {&a, &b}) {
            h->g.emulation = Emulation::Vt100;
            h->g.STprg = connection;
            h->g.backgroundIndex = static_cast<int16_t>(background);
            h->g.foregroundIndex = background ? 0 : 7;
        }
        held.VtReset();
        stepwise.VtReset();
    }
    ::testing::AssertionResult Write(const std::string& block) {
        zuduze::Write(held, block);
        zuduze::Write(stepwise, block);
        for (int r = 0; r < Vt100::kRows; ++r)
            if (held.TextRow(r) != stepwise.TextRow(r) || held.AttributeRow(r) != stepwise.AttributeRow(r))
                return ::testing::AssertionFailure() << "buffers differ at row " << r;
        if (!(a.image.Image() == b.image.Image())) return ::testing::AssertionFailure() << "images differ";
        return ::testing::AssertionSuccess();
    }
    test::FakeHost a{80}, b{80};
    Vt100 held{a}, stepwise{b};
};

TEST_F(VtScreen, HeldScrollRepaintEdgeCases) {
    std::string manyDraws = "\x1b[24;1H\n";
    for (int i = 0; i < 3000; ++i) manyDraws += "\x1b[10;10Hx\x1b[1my\x1b[0m";
    manyDraws += "\x1b[15;1H\x1b[7m\x1b[K\x1b[0m";  // drawn inverse, stored plain
    const std::pair<const char*, std::string> cases[] = {
        {"attributes change after the scroll", "\x1b[2;1H\x1b[1ma\x1b[4mb\x1b[0m\x1b[24;1H\n\x1b[1;1Hz"},
        {"erase after the scroll", "\x1b[2;1H\x1b[7mabcd\x1b[1mef\x1b[0m\x1b[24;1H\n\x1b[1;3H\x1b[1K\x1b[2;1H\x1b[J"},
        {"clear screen after the scroll", "\x1b[7m\x1b[24;1Hab\n\x1b[2Jc\x1b[24;1H\nd"},
        {"two scrolls apart", "\x1b[24;1H\x1b[5mone\n\x1b[3;3Htwo\x1b[24;1H\nthree"},
        {"more drawings than are held", manyDraws},
    };
    for (const auto& [name, stream] : cases) {
        SCOPED_TRACE(name);
        HeldAndStepwise both(0, 2);
        ASSERT_TRUE(both.Write("\x1b[2J"));
        EXPECT_TRUE(both.Write(stream));
    }
}

TEST_F(VtScreen, HeldScrollRepaintGivesTheStepwiseImage) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        HeldAndStepwise both(seed % 2 ? 7 : 0, seed % 3 ? 2 : 0);
        both.held.VtWelcome(0);
        both.stepwise.VtWelcome(0);
        const std::string stream = RandomStream(rng, 1500);
        for (std::size_t at = 0; at < stream.size();) {
            const std::size_t n = 1 + rng() % 700;
            ASSERT_TRUE(both.Write(stream.substr(at, n))) << "after the block ending at " << at + n;
            at += n;
            if (rng() % 10 == 0) {
                both.held.VtRepaint();
                both.stepwise.VtRepaint();
                ASSERT_TRUE(both.a.image.Image() == both.b.image.Image());
            }
        }
        EXPECT_LT(both.a.rec.Count("TextOut"), both.b.rec.Count("TextOut"));
    }
}

TEST_F(VtScreen, UnderlineAndColourReachThePixels) {
    if (test::TerminalFamily().isEmpty()) GTEST_SKIP() << "terminal font not available";
    Write("\x1b[2J\x1b[4m \x1b[0m \x1b[1mM");
    auto rowOf = [&](int col, QRgb colour) {
        for (int y = 0; y < 16; ++y) {
            bool all = true;
            for (int x = 0; x < 8; ++x) all = all && (host.image.Image().pixel(col * 8 + x, 20 + y) & 0xFFFFFF) == colour;
            if (all) return true;
        }
        return false;
    };
    EXPECT_TRUE(rowOf(0, kGrey)) << "an underlined space shows its line";
    EXPECT_FALSE(rowOf(1, kGrey)) << "a plain space does not";
    bool blue = false;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) {
            const QRgb p = host.image.Image().pixel(16 + x, 20 + y) & 0xFFFFFF;
            blue = blue || (qBlue(p) > 128 && qRed(p) < 64 && qGreen(p) < 64);
        }
    EXPECT_TRUE(blue) << "SGR 1 text is light blue";
}

TEST_F(VtScreen, WelcomeScreen) {
    host.g.STprg = stprg::kIdle;
    vt.VtWelcome(0);
    EXPECT_EQ(vt.TextRow(0), std::string(80, ' '));
    EXPECT_EQ(vt.TextRow(1).substr(0, 8), "  ZUDUZE");
    EXPECT_EQ(vt.TextRow(2), "  " + std::string(20, '_') + std::string(58, ' '));
    for (int r : {3, 4, 5, 18, 19, 20, 22, 23}) EXPECT_EQ(vt.TextRow(r), std::string(80, ' ')) << r;
    EXPECT_EQ(vt.TextRow(21), std::string(80, '_'));
    for (int r = 0; r < Vt100::kRows; ++r) EXPECT_EQ(vt.AttributeRow(r), std::string(80, '0')) << r;
    EXPECT_EQ(vt.Attribute(), "0m");
    EXPECT_EQ(host.rec.Count("PatBlt"), 0) << "no cursor while idle";
    for (const auto& c : host.rec.calls) {
        if (c.op != "TextOut") continue;
        EXPECT_EQ(c.colour, kGrey);
        EXPECT_EQ(c.bk, kBlack);
    }

    // Twelve logo rows from column 16, split into letters at blank columns: Z U D U Z E.
    std::vector<std::vector<std::string>> letters;
    bool inLetter = false;
    for (int col = 16; col < 80; ++col) {
        bool blank = true;
        for (int r = 6; r < 18; ++r) blank = blank && vt.TextRow(r)[col] == ' ';
        if (blank) {
            inLetter = false;
            continue;
        }
        if (!inLetter) letters.emplace_back(12);
        inLetter = true;
        for (int r = 6; r < 18; ++r) letters.back()[r - 6] += vt.TextRow(r)[col];
    }
    for (int r = 6; r < 18; ++r) {
        EXPECT_EQ(vt.TextRow(r).substr(0, 16), std::string(16, ' '));
        EXPECT_EQ(vt.TextRow(r).find_first_not_of("_ "), std::string_view::npos);
    }
    ASSERT_EQ(letters.size(), 6u);
    EXPECT_EQ(letters[0], letters[4]) << "Z";
    EXPECT_EQ(letters[1], letters[3]) << "U";
    for (int i : {0, 1, 2, 5})
        for (int j : {0, 1, 2, 5})
            if (i < j) {
                EXPECT_NE(letters[i], letters[j]) << i << " " << j;
            }

    // Mode 1 loads the same screen without drawing it.
    test::FakeHost quiet(80);
    Vt100 other(quiet);
    other.VtWelcome(1);
    EXPECT_TRUE(quiet.rec.calls.empty());
    for (int r = 0; r < Vt100::kRows; ++r) EXPECT_EQ(other.TextRow(r), vt.TextRow(r));
}

}  // namespace
}  // namespace zuduze
