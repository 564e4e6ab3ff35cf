// VT100 on hostile input: every byte is accepted, nothing is drawn outside the
// 24 x 80 cells, and where the blocks end does not change screen or buffers.
#include <gtest/gtest.h>

#include <QImage>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/fake_host.h"
#include "vt100/vt100.h"

namespace zuduze {
namespace {

// A decoder over its own 80-column host, connected so the cursor is drawn too.
struct Screen {
    Screen() {
        host.g.emulation = Emulation::Vt100;
        host.g.STprg = stprg::kOpen;
        host.g.soundOn = 1;
        vt.VtReset();
    }
    void Write(const std::string& bytes, std::size_t blockSize) {
        for (std::size_t at = 0; at < bytes.size(); at += blockSize) {
            std::string block = bytes.substr(at, blockSize);
            int16_t mode = 0;
            vt.VtWrite(mode, block);
            CheckState();
        }
    }
    void CheckState() const {
        ASSERT_GE(vt.Row(), 0);
        ASSERT_LT(vt.Row(), Vt100::kRows);
        ASSERT_GE(vt.Col(), 0);
        ASSERT_LE(vt.Col(), Vt100::kColumns);
        ASSERT_LE(vt.EscapeBuffer().size(), 17u);
        for (int r = 0; r < Vt100::kRows; ++r)
            for (unsigned char c : vt.TextRow(r)) ASSERT_TRUE(c >= 0x20 && c <= 0x7F) << "row " << r;
    }
    // Every call lies on whole cells of the 24 x 80 screen (8 x 16 cells from y 20).
    void CheckDrawingInside() const {
        for (const auto& c : host.rec.calls) {
            int w = c.w, h = c.h;
            if (c.op == "TextOut") {
                w = 8 * static_cast<int>(c.text.size());
                h = 16;
                ASSERT_FALSE(c.text.empty());
            } else if (c.op != "FillRect" && c.op != "PatBlt") {
                continue;
            }
            SCOPED_TRACE(c.op + " " + std::to_string(c.x) + "," + std::to_string(c.y));
            ASSERT_TRUE(c.x >= 0 && c.x % 8 == 0 && w > 0 && w % 8 == 0 && c.x + w <= 640);
            ASSERT_TRUE(c.y >= 20 && (c.y - 20) % 16 == 0 && h > 0 && h % 16 == 0 && c.y + h <= 20 + 384);
        }
    }
    void ExpectSameAs(const Screen& other) const {
        EXPECT_EQ(vt.Row(), other.vt.Row());
        EXPECT_EQ(vt.Col(), other.vt.Col());
        EXPECT_EQ(vt.Attribute(), other.vt.Attribute());
        EXPECT_EQ(vt.EscapeBuffer(), other.vt.EscapeBuffer());
        for (int r = 0; r < Vt100::kRows; ++r) {
            ASSERT_EQ(vt.TextRow(r), other.vt.TextRow(r)) << "row " << r;
            ASSERT_EQ(vt.AttributeRow(r), other.vt.AttributeRow(r)) << "row " << r;
        }
        EXPECT_TRUE(host.image.Image() == other.host.image.Image()) << "the images differ";
    }

    test::FakeHost host{80};
    Vt100 vt{host};
};

struct Hostile {
    const char* name;
    std::string bytes;
};

std::vector<Hostile> HostileInputs() {
    std::string all;
    for (int i = 0; i < 512; ++i) all += static_cast<char>(i & 255);
    std::string huge;
    for (char final : std::string("HfABCDKJm")) huge += "\x1b[" + std::string(15, '9') + final;
    std::string nested;
    for (int i = 0; i < 40; ++i) nested += "\x1b[\x1b[" + std::to_string(i) + ";";
    return {
        {"every byte value, twice", all},
        {"hundreds of semicolons", "\x1b[" + std::string(400, ';') + "H\x1b[" + std::string(400, ';') + "m"},
        {"15-digit parameters", huge + "x"},
        {"empty parameters", "\x1b[;H\x1b[;;J\x1b[;K\x1b[;;;;;;;;;;;;;;m\x1b[;A\x1b[;C"},
        {"8-bit CSI floods", std::string(3000, '\x9b') + "[2J" + std::string(3000, '\xff')},
        {"ESC floods", std::string(2001, '\x1b') + "[5;5Hx"},
        {"nested ESC in a sequence", nested + "Hq"},
        {"cursor floods", std::string(3000, '\b') + std::string(3000, '\t') + std::string(3000, '\n') +
                              std::string(3000, '\v') + std::string(3000, '\f')},
        {"erases at the last cell", "\x1b[24;80Hx\x1b[K\x1b[1K\x1b[J\x1b[1J\x1b[2K" + std::string(81, 'y') + "\x1b[K"},
        {"pending wrap moves", "\x1b[1;80Hx\x1b[C\x1b[D" "ab\x1b[24;80Hx\x1b[B\x1b[C" "z"},
        {"sequence cut at every byte", "\x1b[1;4m\x1b[10;20H\x1b[7m\x1b[2K\x1b[0m\x1b[?25l\x1b[J"},
        {"attributes then scrolling", "\x1b[7m" + std::string(2000, 'i') + "\x1b[1;4m" + std::string(500, 'u') +
                                          "\x1b[8m\r\n\r\n\x1b[0m\x1b[5m" + std::string(170, 'c')},
    };
}

TEST(VtRobust, HostileInputStaysInsideTheScreenWhateverTheBlocks) {
    for (const auto& input : HostileInputs()) {
        SCOPED_TRACE(input.name);
        Screen whole;
        whole.Write(input.bytes, input.bytes.size());
        whole.CheckDrawingInside();
        for (std::size_t blockSize : {1u, 7u, 512u}) {
            SCOPED_TRACE(blockSize);
            Screen split;
            split.Write(input.bytes, blockSize);
            split.CheckDrawingInside();
            split.ExpectSameAs(whole);
        }
    }
}

TEST(VtRobust, RandomBytesInRandomBlocks) {
    // Half the bytes from the sequence alphabet, so that sequences of every shape form.
    const std::string alphabet = "\x1b\x1b\x1b[[[;;0123456789?HfABCDKJmhx \r\n\b\t\a\f\v\x9b";
    for (unsigned seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        std::string bytes;
        for (int i = 0; i < 20000; ++i)
            bytes += rng() % 2 ? alphabet[rng() % alphabet.size()] : static_cast<char>(rng() & 255);
        Screen whole, split;
        whole.Write(bytes, bytes.size());
        for (std::size_t at = 0; at < bytes.size();) {
            const std::size_t n = 1 + rng() % 300;
            split.Write(bytes.substr(at, n), n);
            at += n;
        }
        whole.CheckDrawingInside();
        split.CheckDrawingInside();
        split.ExpectSameAs(whole);
    }
}

struct RunEdge {
    const char* name;
    std::vector<std::string> blocks;
    int row;
    std::string text, attributes;  // of that row from column 0
    int cursorRow, cursorCol;
};

// Printable bytes are taken as runs; where a run ends must not show. Each case
// also goes byte by byte, the way without runs.
TEST(VtRobust, RunsEndWhereSingleCharactersWould) {
    const std::string to75 = "\x1b[3;76H";
    const RunEdge cases[] = {
        {"at the row end, wrapping", {to75 + "abcdefghij"}, 2, std::string(75, ' ') + "abcde", std::string(80, '0'), 3, 5},
        {"at the last column, wrap pending", {to75 + "abcde"}, 2, std::string(75, ' ') + "abcde", std::string(80, '0'), 2, 80},
        {"wrap pending across blocks", {to75 + "abcde", "f"}, 3, "f" + std::string(79, ' '), std::string(80, '0'), 3, 1},
        {"at a control byte", {"abc\rxy\bz"}, 0, "xzc", "000", 0, 2},
        {"at the block end", {"ab", "cd"}, 0, "abcd ", "00000", 0, 4},
        {"inside a pending ESC", {"ab\x1b", "[1", "mcd"}, 0, "abcd ", "00110", 0, 4},
        {"top bit cleared in a run", {"\xe1\xe2\xa0" "c"}, 0, "ab c", "0000", 0, 4},
        {"at the screen end, scrolling", {"\x1b[24;79Hxyz"}, 22, std::string(78, ' ') + "xy", std::string(80, '0'), 23, 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Screen blocks, bytes;
        std::string all;
        for (const auto& b : k.blocks) {
            blocks.Write(b, b.size());
            all += b;
        }
        bytes.Write(all, 1);
        EXPECT_EQ(blocks.vt.TextRow(k.row).substr(0, k.text.size()), k.text);
        EXPECT_EQ(blocks.vt.AttributeRow(k.row).substr(0, k.attributes.size()), k.attributes);
        EXPECT_EQ(blocks.vt.Row(), k.cursorRow);
        EXPECT_EQ(blocks.vt.Col(), k.cursorCol);
        blocks.ExpectSameAs(bytes);
    }
}

}  // namespace
}  // namespace zuduze
