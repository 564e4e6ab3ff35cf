// Serial attributes: what each attribute does to the state, how far a changed
// attribute reaches along its row, and the re-rendering of spans and rows.
#include <algorithm>

#include "core/state.h"
#include "cept/cept.h"

namespace zuduze {

namespace {

// The row counters are only tested for zero: saturate rather than wrap to it.
void Bump(int16_t& counter, int delta) {
    counter = static_cast<int16_t>(std::clamp(counter + delta, -32767, 32767));
}

void StepTowardsZero(int16_t& counter) { counter = static_cast<int16_t>(counter > 0 ? counter - 1 : counter + 1); }

// Two-character decimal numbers, one pair per colour letter; a blank pair reads as 0.
int PairValue(const char* table, int n) {
    int v = 0;
    for (int i = (n * 2 - 1) - 1; i < n * 2; ++i)
        if (table[i] >= '0' && table[i] <= '9') v = v * 10 + (table[i] - '0');
    return v;
}

struct Saved {
    int16_t fg, bg, attr;
};

}  // namespace

int16_t Cept::ColourOf(int letter) const {
    const Globals& g = host_.G();
    switch (letter) {
    case '@': case 'P': return 0;
    case 'G': case 'W': return g.foregroundIndex;
    case 'C': case 'S': return 14;  // yellow ignores the intensity offset
    default: break;
    }
    if (letter >= 'A' && letter <= 'F') return static_cast<int16_t>(PairValue(" 4 2   1 5 3", letter - 0x40) + g.intensityOffset);
    return static_cast<int16_t>(PairValue("040214010503", letter - 0x50) + g.intensityOffset);
}

void Cept::ApplyAttribute(int code) {
    CeptState& s = ceptState;
    CeptRow& row = ceptRows[s.row];
    const int letter = AttributeLetter(code);
    switch (letter) {
    case '@': case 'A': case 'B': case 'C': case 'D': case 'E': case 'F': case 'G':
        s.fg = ColourOf(letter);
        s.attr &= ~AttrMosaic;
        break;
    case 'P': case 'Q': case 'R': case 'S': case 'T': case 'U': case 'V': case 'W':
        s.fg = ColourOf(letter);
        s.attr |= AttrMosaic;
        break;
    case ']':
        s.bg = s.fg;
        s.attr |= AttrNewBackground;
        Bump(row.newBackgrounds, 1);
        break;
    case '\\':
        s.bg = host_.G().backgroundIndex;
        s.attr &= ~AttrNewBackground;
        break;
    case 'Z': s.attr |= AttrSeparated; break;
    case 'Y': s.attr &= ~AttrSeparated; break;
    case 'L': s.attr &= ~AttrDoubleHeight; break;
    case 'M':
        if (s.row < kRows) s.attr |= AttrDoubleHeight;
        break;
    case 'H':
        Bump(row.flashes, 1);
        Bump(s.flashCount, 1);
        s.attr |= AttrFlash;
        break;
    case 'I': s.attr &= ~AttrFlash; break;
    case 'X': s.attr |= AttrConceal; break;
    case '_': s.attr &= ~AttrHold; break;
    case '^': s.attr |= AttrHold; break;
    default: break;
    }
}

void Cept::RenderSpan(int16_t mode, int16_t& count) {
    CeptState& s = ceptState;
    const int c0 = s.col;
    const int r = s.row;
    auto& cells = ceptCells[r];
    Saved saved{};
    bool remembered = false, rememberAtAttribute = false;
    if (count > 1) {
        if (cells[c0].code < 0x80) {
            saved = {s.fg, s.bg, s.attr};
            remembered = true;
        } else {
            rememberAtAttribute = true;
        }
    }
    const int last = std::min(c0 + std::max<int>(count, 1) - 1, static_cast<int>(kCols));
    const bool drawn = mode == 0 && ceptRows[r - 1].doubleHeight < 1;
    for (int c = c0; c <= last; ++c) {
        CeptCell& cell = cells[c];
        if (cell.code >= 0x80) {
            ApplyAttribute(cell.code);
            if (rememberAtAttribute) {
                saved = {s.fg, s.bg, s.attr};
                remembered = true;
                rememberAtAttribute = false;
            }
        }
        if (drawn) DrawCell(c, r, cell.code, s.fg, s.bg, s.attr);
        cell.fgPlus1 = static_cast<int16_t>(s.fg + 1);
        cell.bgPlus1 = static_cast<int16_t>(s.bg + 1);
        cell.attr = s.attr;
    }
    if (remembered) {
        s.fg = saved.fg;
        s.bg = saved.bg;
        s.attr = saved.attr;
    }
}

void Cept::AttributeChangeSpan(int16_t mode, int16_t& count, int16_t& index) {
    CeptState& s = ceptState;
    const int c0 = s.col;
    const int r = s.row;
    CeptRow& row = ceptRows[r];
    auto& cells = ceptCells[r];

    if (index == -1) {
        // Removal: start from the state in effect before the cursor, then
        // re-render as if the complementary attribute had been written.
        index = AttributePosition(count);
        count = 0;
        DeriveCursorAttributes(c0 - 1);
        switch (index) {
        case 17:
            Bump(row.newBackgrounds, -1);
            index = 18;
            break;
        case 18: index = 17; break;
        case 19: index = 20; break;
        case 20: index = 19; break;
        case 21:
            if (!(s.attr & AttrDoubleHeight)) {
                count = 1;
                return;
            }
            index = 22;
            break;
        case 22:
            count = 1;
            if (row.doubleHeight == 0) {
                row.doubleHeight = 1;
                index = 22;
                break;
            }
            StepTowardsZero(row.doubleHeight);
            if (row.doubleHeight > 0) {
                if (cells[c0].attr == s.attr && (s.attr & AttrDoubleHeight)) return;
                index = 21;
                break;
            }
            DoubleHeightChange(mode, count, 1);
            return;
        case 23:
            Bump(row.flashes, -1);
            Bump(s.flashCount, -1);
            index = 24;
            break;
        case 24:
            count = 1;
            if (row.flashes == 0 || c0 == 1) return;
            if (!(cells[c0 - 1].attr & AttrFlash)) return;
            index = 23;
            break;
        case 25:
            count = 1;
            for (int c = c0 + 1; c <= kCols; ++c) {
                if (cells[c].code >= 0x80) break;
                cells[c].attr ^= AttrConceal;
                ++count;
            }
            return;
        case 0:
            count = 1;
            return;
        default:
            break;  // colours and hold/release: re-render as if added
        }
    }

    const int used = row.usedLength;
    // Count cells from c0 + 1 up to lastCol until one holds either stop code (ESC form).
    auto spanTo = [&](int lastCol, int stopA, int stopB) {
        count = 1;
        for (int c = c0 + 1; c <= lastCol; ++c) {
            if (cells[c].code == stopA || cells[c].code == stopB) break;
            ++count;
        }
    };
    switch (index) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8:
    case 9: case 10: case 11: case 12: case 13: case 14: case 15: case 16:
        count = 1;
        ColourChangeSpan(mode, count);
        break;
    case 17: case 18: spanTo(kCols, 0xDD, 0xDC); break;
    case 19: case 20: spanTo(used, 0xDA, 0xD9); break;
    case 21:
        if (r != kRows) {
            count = 1;
            if (s.attr & AttrDoubleHeight) spanTo(used, 0xCD, 0xCC);
        }
        break;
    case 22:
        if (r != kRows) {
            count = 1;
            DoubleHeightChange(mode, count, 0);
        }
        break;
    case 23: case 24: spanTo(used, 0xC9, 0xC8); break;
    case 25:
        count = 1;
        for (int c = c0 + 1; c <= kCols; ++c) {
            if (cells[c].code >= 0x80) break;
            cells[c].attr |= AttrConceal;
            ++count;
        }
        break;
    case 26: case 27: {
        static constexpr char kQualifying[] = "QRSTUVW]\\ZYLMHIX_^";
        count = 1;
        for (int c = c0 + 1; c <= used; ++c) {
            const int code = cells[c].code;
            if (code < 0x80) continue;
            const int letter = AttributeLetter(code);
            for (const char* q = kQualifying; *q; ++q)
                if (*q == letter) {
                    count = static_cast<int16_t>(c - c0 + 1);
                    break;
                }
        }
        break;
    }
    default:
        count = 1;
        break;
    }
}

void Cept::ColourChangeSpan(int16_t, int16_t& count) {
    CeptState& s = ceptState;
    const int c0 = s.col;
    const auto& cells = ceptCells[s.row];
    count = 1;
    int i = c0;
    int limit = ceptRows[s.row].usedLength;
    if (s.attr & AttrConceal) {
        limit = kCols;
        if (cells[c0].attr & AttrConceal) s.attr &= ~AttrConceal;
    }
    bool seenColour = false, inBackground = false;
    for (;;) {
        if (++i > limit) break;
        const int code = cells[i].code;
        if (code < 0x80) continue;
        const int k = AttributePosition(code);
        if (k == 17) {
            if (seenColour) break;
            inBackground = true;
        } else if (k == 18) {
            inBackground = false;
            if (seenColour) break;
        } else if (k >= 1 && k <= 15) {
            if (!inBackground) break;
            seenColour = true;
        }
    }
    // A colour in front of a new background also recolours the bar behind it.
    count = static_cast<int16_t>(inBackground ? kCols + 1 - c0 : i - c0);
}

void Cept::DoubleHeightChange(int16_t mode, int16_t& count, int removing) {
    CeptState& s = ceptState;
    const int16_t r = s.row;
    if (removing == 0) {
        if (ceptRows[r - 1].doubleHeight > 0) {
            Bump(ceptRows[r].doubleHeight, -1);  // row r is the lower row of the pair above
        } else {
            Bump(ceptRows[r].doubleHeight, 1);
            int16_t rr = r;
            RerenderRow(mode, rr);
            // The rows below pair up anew: each former upper row becomes a lower one.
            for (int k = r + 1; k <= kRows - 1; k += 2) {
                if (ceptRows[k].doubleHeight == 0) {
                    s.row = static_cast<int16_t>(k - 1);
                    RerenderRow(mode, s.row);
                    break;
                }
                ceptRows[k].doubleHeight = static_cast<int16_t>(-ceptRows[k].doubleHeight);
                ceptRows[k + 1].doubleHeight = static_cast<int16_t>(-ceptRows[k + 1].doubleHeight);
                s.row = static_cast<int16_t>(k + 1);
                RerenderRow(mode, s.row);
            }
        }
    } else {
        int16_t rr = r;
        RerenderRow(mode, rr);
        int k = r + 1;
        for (; k <= kRows - 1; k += 2) {
            s.row = static_cast<int16_t>(k);
            if (ceptRows[k].doubleHeight == 0) break;
            ceptRows[k].doubleHeight = static_cast<int16_t>(-ceptRows[k].doubleHeight);
            ceptRows[k + 1].doubleHeight = static_cast<int16_t>(-ceptRows[k + 1].doubleHeight);
            RerenderRow(mode, s.row);
        }
        if (k <= kRows) {
            s.row = static_cast<int16_t>(k);
            RerenderRow(mode, s.row);
        }
    }
    s.row = r;
    count = 1;
}

void Cept::RerenderRow(int16_t mode, int16_t& row) {
    CeptState& s = ceptState;
    const Globals& g = host_.G();
    const Saved saved{s.fg, s.bg, s.attr};
    const int r = Clip(row, 1, kRows);

    int last = 0;
    for (int k = r - 1; k <= r + 1; ++k) {
        if (k < 1 || k > kRows - 1) continue;
        if (ceptRows[k].newBackgrounds != 0) {
            last = kCols;
            break;
        }
        last = std::max<int>(last, ceptRows[k].usedLength);
    }
    const int first = ceptRows[r].doubleHeight > 1 ? s.col : 1;
    if (first == 1) {
        s.fg = g.foregroundIndex;
        s.bg = g.backgroundIndex;
        s.attr = 0;
    }
    for (int c = first; c <= last; ++c) {
        CeptCell& cell = ceptCells[r][c];
        if (cell.code >= 0x80) ApplyAttribute(cell.code);
        if (mode == 0) DrawCell(c, r, cell.code, s.fg, s.bg, s.attr);
        cell.fgPlus1 = static_cast<int16_t>(s.fg + 1);
        cell.bgPlus1 = static_cast<int16_t>(s.bg + 1);
        cell.attr = s.attr;
    }
    s.fg = saved.fg;
    s.bg = saved.bg;
    s.attr = saved.attr;
}

}  // namespace zuduze
