// What the terminal font shows for each of its 256 codes, as Unicode: a copied
// page holds the characters the user saw, mosaics as the 2 x 3 sextants.
#pragma once

namespace zuduze {

// 0x20-0x7E the ASCII character of the glyph, 0x7F the full block, 0x80-0xBF
// (separated) and 0xC0-0xFF (contiguous) the sextant of their mosaic index;
// codes without a glyph (below 0x20) show a blank.
char32_t FontCodeUnicode(unsigned char code);

// The sextant character of a mosaic index (bit 0 top left ... bit 5 bottom
// right): U+1FB00-U+1FB3B, with blank, full block and the two half blocks
// for the four patterns that had characters before.
char32_t SextantUnicode(int index);

}  // namespace zuduze
