// Serial attributes: what each attribute does to the state, how far a changed
// attribute reaches along its row, and the re-rendering of spans and rows.
#include <algorithm>
#include <string_view>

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
    // A colour ends conceal wherever the row is rendered from, so that a row
    // re-rendered from its start looks as it did when drawn.
    case '@': case 'A': case 'B': case 'C': case 'D': case 'E': case 'F': case 'G':
        s.fg = ColourOf(letter);
        s.attr &= ~(AttrMosaic | AttrConceal);
        break;
    case 'P': case 'Q': case 'R': case 'S': case 'T': case 'U': case 'V': case 'W':
        s.fg = ColourOf(letter);
        s.attr = static_cast<int16_t>((s.attr | AttrMosaic) & ~AttrConceal);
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
    const CellTarget target = mode == decoder_mode::kDraw && ceptRows[r - 1].doubleHeight < 1 ? target_ : CellTarget{};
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
        if (target.dc) DrawCell(target, c, r, cell.code, s.fg, s.bg, s.attr);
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
    if (index == -1 && !RemovedAttribute(mode, count, index)) return;
    if (attribute::IsColour(index)) {
        count = 1;
        ColourChangeSpan(mode, count);
        return;
    }
    const int used = ceptRows[ceptState.row].usedLength;
    switch (index) {
    case attribute::NewBackground: case attribute::BlackBackground:
        count = SpanToEither(kCols, attribute::NewBackground, attribute::BlackBackground);
        break;
    case attribute::Separated: case attribute::Contiguous:
        count = SpanToEither(used, attribute::Separated, attribute::Contiguous);
        break;
    case attribute::NormalHeight: NormalHeightSpan(count); break;
    case attribute::DoubleHeight: DoubleHeightSpan(mode, count); break;
    case attribute::Flash: case attribute::Steady:
        count = SpanToEither(used, attribute::Flash, attribute::Steady);
        break;
    case attribute::Conceal: count = ConcealSpan(false); break;
    case attribute::Release: case attribute::Hold: count = HoldSpan(); break;
    default: count = 1; break;
    }
}

// The attribute whose code is in count was overwritten: index becomes its
// position and the state the one before the cursor. False when the span is
// settled here; else the row is re-rendered as if index had been written,
// mostly the complementary attribute.
bool Cept::RemovedAttribute(int16_t mode, int16_t& count, int16_t& index) {
    CeptState& s = ceptState;
    CeptRow& row = ceptRows[s.row];
    index = AttributePosition(count);
    count = 0;
    DeriveCursorAttributes(s.col - 1);
    switch (index) {
    case attribute::NewBackground:
        Bump(row.newBackgrounds, -1);
        index = attribute::BlackBackground;
        return true;
    case attribute::BlackBackground: index = attribute::NewBackground; return true;
    case attribute::Separated: index = attribute::Contiguous; return true;
    case attribute::Contiguous: index = attribute::Separated; return true;
    case attribute::NormalHeight: return RemovedNormalHeight(count, index);
    case attribute::DoubleHeight: return RemovedDoubleHeight(mode, count, index);
    case attribute::Flash:
        Bump(row.flashes, -1);
        Bump(s.flashCount, -1);
        index = attribute::Steady;
        return true;
    case attribute::Steady: return RemovedSteady(count, index);
    case attribute::Conceal: count = ConcealSpan(true); return false;
    case attribute::None: count = 1; return false;
    default: return true;  // colours and hold/release: re-render as if added
    }
}

// Only a double height still in effect before the cursor reaches further.
bool Cept::RemovedNormalHeight(int16_t& count, int16_t& index) {
    if (!(ceptState.attr & AttrDoubleHeight)) {
        count = 1;
        return false;
    }
    index = attribute::DoubleHeight;
    return true;
}

// The row's pairing steps back towards single height; once it is no upper
// row any more, the rows below pair up anew.
bool Cept::RemovedDoubleHeight(int16_t mode, int16_t& count, int16_t& index) {
    CeptState& s = ceptState;
    CeptRow& row = ceptRows[s.row];
    count = 1;
    if (row.doubleHeight == 0) {
        row.doubleHeight = 1;
        index = attribute::DoubleHeight;
        return true;
    }
    StepTowardsZero(row.doubleHeight);
    if (row.doubleHeight > 0) {
        if (ceptCells[s.row][s.col].attr == s.attr && (s.attr & AttrDoubleHeight)) return false;
        index = attribute::NormalHeight;
        return true;
    }
    DoubleHeightChange(mode, count, 1);
    return false;
}

// Steady removed: the row flashes on only when the cell before was flashing.
bool Cept::RemovedSteady(int16_t& count, int16_t& index) {
    const CeptState& s = ceptState;
    count = 1;
    if (ceptRows[s.row].flashes == 0 || s.col == 1) return false;
    if (!(ceptCells[s.row][s.col - 1].attr & AttrFlash)) return false;
    index = attribute::Flash;
    return true;
}

// Cells from the cursor up to lastCol, ending before the first that holds
// either attribute in its ESC form.
int16_t Cept::SpanToEither(int lastCol, int16_t first, int16_t second) const {
    const int c0 = ceptState.col;
    const auto& cells = ceptCells[ceptState.row];
    const int stopA = attribute::EscCode(first), stopB = attribute::EscCode(second);
    int16_t count = 1;
    for (int c = c0 + 1; c <= lastCol; ++c) {
        if (cells[c].code == stopA || cells[c].code == stopB) break;
        ++count;
    }
    return count;
}

// Row 24 has no row below to pair with: count stays as it was there.
void Cept::NormalHeightSpan(int16_t& count) {
    if (ceptState.row == kRows) return;
    count = 1;
    if (ceptState.attr & AttrDoubleHeight)
        count = SpanToEither(ceptRows[ceptState.row].usedLength, attribute::NormalHeight, attribute::DoubleHeight);
}

void Cept::DoubleHeightSpan(int16_t mode, int16_t& count) {
    if (ceptState.row == kRows) return;
    count = 1;
    DoubleHeightChange(mode, count, 0);
}

// Conceal reaches the characters after it up to the next attribute; a
// removal toggles what the cells had.
int16_t Cept::ConcealSpan(bool toggle) {
    auto& cells = ceptCells[ceptState.row];
    int16_t count = 1;
    for (int c = ceptState.col + 1; c <= kCols; ++c) {
        if (cells[c].code >= 0x80) break;
        if (toggle)
            cells[c].attr ^= AttrConceal;
        else
            cells[c].attr |= AttrConceal;
        ++count;
    }
    return count;
}

// Hold and release reach up to the last attribute of the row that changes
// what a held mosaic looks like.
int16_t Cept::HoldSpan() const {
    static constexpr std::string_view kQualifying = "QRSTUVW]\\ZYLMHIX_^";
    const int c0 = ceptState.col;
    const auto& cells = ceptCells[ceptState.row];
    int16_t count = 1;
    for (int c = c0 + 1; c <= ceptRows[ceptState.row].usedLength; ++c) {
        const int code = cells[c].code;
        if (code >= 0x80 && kQualifying.find(static_cast<char>(AttributeLetter(code))) != std::string_view::npos)
            count = static_cast<int16_t>(c - c0 + 1);
    }
    return count;
}

void Cept::ColourChangeSpan(int16_t, int16_t& count) {
    CeptState& s = ceptState;
    const int c0 = s.col;
    const auto& cells = ceptCells[s.row];
    count = 1;
    int i = c0;
    // Concealed cells after it come back: the colour ends conceal (ApplyAttribute).
    const int limit = (s.attr & AttrConceal) ? kCols : ceptRows[s.row].usedLength;
    bool seenColour = false, inBackground = false;
    for (;;) {
        if (++i > limit) break;
        const int code = cells[i].code;
        if (code < 0x80) continue;
        const int k = AttributePosition(code);
        if (k == attribute::NewBackground) {
            if (seenColour) break;
            inBackground = true;
        } else if (k == attribute::BlackBackground) {
            inBackground = false;
            if (seenColour) break;
        } else if (attribute::IsColour(k) && k != attribute::MosaicWhite) {  // mosaic white does not end it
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
    const CellTarget target = mode == decoder_mode::kDraw ? target_ : CellTarget{};
    for (int c = first; c <= last; ++c) {
        CeptCell& cell = ceptCells[r][c];
        if (cell.code >= 0x80) ApplyAttribute(cell.code);
        if (target.dc) DrawCell(target, c, r, cell.code, s.fg, s.bg, s.attr);
        cell.fgPlus1 = static_cast<int16_t>(s.fg + 1);
        cell.bgPlus1 = static_cast<int16_t>(s.bg + 1);
        cell.attr = s.attr;
    }
    s.fg = saved.fg;
    s.bg = saved.bg;
    s.attr = saved.attr;
}

}  // namespace zuduze
