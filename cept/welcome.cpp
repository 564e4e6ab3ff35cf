// The CEPT welcome page shown while no board is connected: a fixed frame
// around the program's name drawn in block letters of mosaics.
#include "cept/cept.h"

namespace zuduze {

namespace {

constexpr char kTitle[] = " ZUDUZE ver. " ZZ_VERSION " - terminale CEPT2";

// The block letters, drawn on the sixel grid of text rows 7-18 and cells 2-40:
// strokes two sixels thick, letters 10 sixels wide and 33 high, 3 apart.
constexpr char kWord[] = "ZUDUZE";
constexpr int kPictureRows = 12;
constexpr int kLetterW = 10, kLetterH = 33, kGap = 3, kTop = 1;
constexpr int kSixelCols = 2 * (Cept::kCols - 1);
constexpr int kWordWidth = 6 * kLetterW + 5 * kGap;
constexpr int kLeft = (kSixelCols - kWordWidth) / 2;

bool LetterSixel(char letter, int x, int y) {
    constexpr int W = kLetterW, H = kLetterH;
    const bool top = y < 2, bottom = y >= H - 2, left = x < 2, right = x >= W - 2;
    switch (letter) {
    case 'Z': {
        if (top || bottom) return true;
        const int d = (W - 2) * (H - 3 - y) / (H - 5);  // the diagonal, top right to bottom left
        return x == d || x == d + 1;
    }
    case 'U':
        return ((left || right) && !bottom) || (bottom && x >= 1 && x <= W - 2);
    case 'D':
        return left || ((top || bottom) && x <= W - 3) || (right && !top && !bottom);
    case 'E':
        return left || top || bottom || ((y == H / 2 - 1 || y == H / 2) && x <= W - 3);
    default:
        return false;
    }
}

bool Sixel(int x, int y) {
    x -= kLeft;
    y -= kTop;
    if (x < 0 || x >= kWordWidth || y < 0 || y >= kLetterH) return false;
    const int slot = x / (kLetterW + kGap);
    const int lx = x % (kLetterW + kGap);
    return lx < kLetterW && LetterSixel(kWord[slot], lx, y);
}

// Mosaic character of six sixels: bits 0-4 as they are, bit 5 moved to bit 6.
char MosaicChar(int index) { return static_cast<char>(index < 32 ? 0x20 + index : 0x40 + index); }

}  // namespace

std::string Cept::WelcomeStream() {
    std::string s;
    s += "\x14\x0C";
    s += "\xD4\x6A\r\n";
    s += "\xD4\x6A\xC6";
    s += kTitle;
    s += "\r\n";
    s += "\xD4\x22";
    s.append(21, '\x23');
    s += "\r\n\n\n\n";
    for (int row = 0; row < kPictureRows; ++row) {
        s += row < 4 ? '\xD7' : row < 8 ? '\xD6' : '\xD4';
        std::string line;
        for (int cell = 0; cell < kCols - 1; ++cell) {
            int index = 0;
            for (int bit = 0; bit < 6; ++bit)
                if (Sixel(cell * 2 + bit % 2, row * 3 + bit / 2)) index |= 1 << bit;
            line += MosaicChar(index);
        }
        line.erase(line.find_last_not_of(' ') + 1);
        s += line;
        s += "\r\n";
    }
    s += "\n\n\n";
    s += "\xD4\x60";
    s.append(38, '\x70');
    s += "\xD4\x6A\r\n";
    s += "\xD4\x6A";
    return s;
}

void Cept::CeptWelcome(int16_t mode) {
    std::string page = WelcomeStream();
    CeptWrite(mode, page);
}

}  // namespace zuduze
