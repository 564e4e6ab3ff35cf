// The terminal font's codes as Unicode.
#include "screen/font_chars.h"

#include <array>

namespace zuduze {

char32_t SextantUnicode(int index) {
    index &= 0x3F;
    switch (index) {
        case 0: return U' ';
        case 21: return U'\u258C';  // left column: left half block
        case 42: return U'\u2590';  // right column: right half block
        case 63: return U'\u2588';
        default: break;
    }
    // The sextant block lists the other 60 patterns in order, skipping the two halves.
    return U'\U0001FB00' + static_cast<char32_t>(index - 1 - (index > 21 ? 1 : 0) - (index > 42 ? 1 : 0));
}

namespace {
std::array<char32_t, 256> MakeTable() {
    std::array<char32_t, 256> t{};
    for (int c = 0; c < 256; ++c) {
        if (c < 0x20)
            t[c] = U' ';
        else if (c < 0x7F)
            t[c] = static_cast<char32_t>(c);
        else if (c == 0x7F)
            t[c] = U'\u2588';
        else
            t[c] = SextantUnicode(c & 0x3F);  // separated copy as their contiguous form
    }
    return t;
}
const std::array<char32_t, 256> kTable = MakeTable();
}  // namespace

char32_t FontCodeUnicode(unsigned char code) { return kTable[code]; }

}  // namespace zuduze
