// A page of the teletext formats as the Prestel screen takes it: 24 rows of
// 40 cell codes (an attribute is its code 0x00-0x1F, every other cell its
// 7-bit character), and the byte stream that draws it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace zuduze {

using PageRow = std::array<uint8_t, 40>;
struct PageCells {
    std::array<PageRow, 24> rows;
    PageCells() {
        for (PageRow& r : rows) r.fill(0x20);
    }
    bool operator==(const PageCells&) const = default;
};

// FF, then the 24 rows of 40 cells with no line ends (the wrap after column
// 40 moves on); an attribute goes as ESC and its letter (code + 0x40).
std::string PrestelPageStream(const PageCells& page);

// True when the page uses black as a foreground (alpha or mosaic black).
bool UsesBlackForeground(const PageCells& page);

}  // namespace zuduze
