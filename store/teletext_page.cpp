// The Prestel stream of a teletext page.
#include "store/teletext_page.h"

namespace zuduze {

std::string PrestelPageStream(const PageCells& page) {
    std::string out = "\f";
    out.reserve(1 + 24 * 40 * 2);
    for (const PageRow& row : page.rows)
        for (const uint8_t c : row) {
            if (c < 0x20) {
                out += '\x1b';
                out += static_cast<char>(c + 0x40);
            } else {
                out += static_cast<char>(c & 0x7F);
            }
        }
    return out;
}

bool UsesBlackForeground(const PageCells& page) {
    for (const PageRow& row : page.rows)
        for (const uint8_t c : row)
            if (c == 0x00 || c == 0x10) return true;
    return false;
}

}  // namespace zuduze
