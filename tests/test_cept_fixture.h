// Shared fixture of the CEPT decoder tests: a decoder on a fake host, helpers
// to feed it and to read back the last glyph and colours drawn in each cell.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "cept/cept.h"
#include "screen/gdi.h"
#include "tests/fake_host.h"

namespace zuduze::test {

// What the screen shows in one cell, as the last TextOut that covered it left it
// (the text colour of an empty glyph reads as 0).
struct Shown {
    int glyph = -1;  // -1 = never drawn
    QRgb fg = 0, bg = 0;
    bool operator==(const Shown&) const = default;
};
using ShownPage = std::array<std::array<Shown, 40>, 24>;

// The cells where two screens differ, for readable failures ("" when equal).
inline std::string ScreenDiff(const ShownPage& a, const ShownPage& b, int limit = 8) {
    std::string out;
    char buf[120];
    for (int r = 0; r < 24; ++r)
        for (int c = 0; c < 40; ++c) {
            const Shown &x = a[r][c], &y = b[r][c];
            if (x == y || limit-- <= 0) continue;
            std::snprintf(buf, sizeof buf, "(%d,%d) glyph %02X/%02X fg %06X/%06X bg %06X/%06X\n", r + 1, c + 1,
                          x.glyph & 0xFF, y.glyph & 0xFF, x.fg, y.fg, x.bg, y.bg);
            out += buf;
        }
    return out;
}

// Folds every recorded TextOut into the page it leaves on the screen.
inline ShownPage ScreenOf(const FakeHost& h) {
    ShownPage page{};
    for (const auto& c : h.rec.calls) {
        if (c.op != "TextOut") continue;
        const int row = (c.y - h.g.screenTop) / h.g.cellHeight;
        for (size_t i = 0; i < c.text.size(); ++i) {
            const int col = c.x / h.g.cellWidth + static_cast<int>(i);
            if (row < 0 || row >= 24 || col < 0 || col >= 40) continue;
            const int glyph = static_cast<unsigned char>(c.text[i]);
            // An empty glyph looks the same in any text colour.
            const bool empty = glyph == 0x20 || glyph == 0x80 || glyph == 0xC0;
            page[row][col] = {glyph, empty ? 0 : c.colour, c.bk};
        }
    }
    return page;
}

inline QRgb Pal(int index) { return PaletteRgb(index) & 0xFFFFFF; }

// A page stream decoded with mode 0 into a fresh host.
struct Decoded {
    FakeHost host;
    Cept cept{host};
    explicit Decoded(const std::string& bytes) {
        cept.CeptReset();
        int16_t mode = 0;
        std::string s = bytes;
        cept.CeptWrite(mode, s);
    }
};

// ESC + letter, the usual form of an attribute on the wire.
inline std::string Esc(char letter) { return std::string("\x1B") + letter; }

class CeptTest : public ::testing::Test {
protected:
    explicit CeptTest(int16_t background = 0, int16_t intensity = 0) {
        host.g.backgroundIndex = background;
        host.g.intensityOffset = intensity;
        host.g.foregroundIndex = static_cast<int16_t>(7 + intensity);
        if (background != 0 && host.g.foregroundIndex != 15) host.g.foregroundIndex = 15;
        cept.CeptReset();
        host.rec.Clear();
    }

    void Write(std::string s, int16_t mode = 0) { cept.CeptWrite(mode, s); }
    void Tick() { Write("", 4); }
    std::string Memo() {
        int16_t mode = 8;
        std::string t = "memo";
        cept.CeptWrite(mode, t);
        return t;
    }
    void Repaint() {
        int16_t mode = 8;
        std::string t;
        cept.CeptWrite(mode, t);
    }
    // Places the cursor at (row, col) with RS and HT / LF, no page change.
    void MoveTo(int row, int col) {
        std::string s = "\x1E";
        s.append(row - 1, '\x0A');
        s.append(col - 1, '\x09');
        Write(s);
    }

    int Row() const { return cept.State().row; }
    int Col() const { return cept.State().col; }
    int Code(int row, int col) const { return cept.Cell(row, col).code; }
    int Fg(int row, int col) const { return cept.Cell(row, col).fgPlus1 - 1; }
    int Bg(int row, int col) const { return cept.Cell(row, col).bgPlus1 - 1; }

    // Text outs since the last Clear(), as (row, col) cells (1-based) of their first byte.
    std::vector<std::pair<int, int>> DrawnCells() const {
        std::vector<std::pair<int, int>> cells;
        for (const auto& c : host.rec.calls)
            if (c.op == "TextOut")
                for (size_t i = 0; i < c.text.size(); ++i)
                    cells.emplace_back((c.y - host.g.screenTop) / host.g.cellHeight + 1,
                                       c.x / host.g.cellWidth + 1 + static_cast<int>(i));
        return cells;
    }

    ShownPage Screen() const { return ScreenOf(host); }
    Shown ShownAt(const ShownPage& p, int row, int col) const { return p[row - 1][col - 1]; }

    FakeHost host;
    Cept cept{host};
};

}  // namespace zuduze::test
