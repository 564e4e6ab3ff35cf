// CEPT decoder entry: CeptWrite and its modes, character intake, control
// codes, cursor wrapping, page clear, page text, reset and repaint.
#include "cept/cept.h"

#include "core/state.h"

namespace zuduze {

Cept::Cept(DecoderHost& host) : host_(host) {
    ceptState.fg = host_.G().foregroundIndex;
    ceptState.bg = host_.G().backgroundIndex;
}

void Cept::CeptWrite(int16_t& mode, std::string& text) {
    CeptState& s = ceptState;
    host_.SetTimer1(false);
    // Nothing in one call changes where cells go or whether the window is minimised.
    g_ = &host_.G();
    target_ = Target();

    if (mode == decoder_mode::kPageText && !text.empty()) {
        text = PageText(1);
    } else if (mode == decoder_mode::kTick) {
        if (s.flashCount != 0) FlashTick();
        if (s.modeFlags & CursorVisible) SetCursorPhase(-1);
    } else {
        if (mode == decoder_mode::kPageText) {
            // Repaint: rebuild the page as a stream and decode it again, cursor kept.
            savedRow = s.row;
            savedCol = s.col;
            savedEscPending = s.escPending;
            pendingInput = PageText(0);
            pendingPos = 0;
            mode = 0;
            restoreCursor = (s.modeFlags & CursorVisible) ? 2 : 1;
        }
        pendingInput += text;
        if (mode == decoder_mode::kDraw && (s.modeFlags & CursorVisible)) SetCursorPhase(0);

        const char* input = pendingInput.data();
        const size_t n = pendingInput.size();
        while (pendingPos < n) {
            const int c = static_cast<unsigned char>(input[pendingPos++]);
            if (!TakeDisplayable(mode, c)) TakeCharacter(mode, c);
        }
        FlushCells();
        pendingInput.clear();  // keeps its capacity for the next block
        pendingPos = 0;

        if (restoreCursor != 0) {
            s.col = savedCol;
            s.row = savedRow;
            DeriveCursorAttributes(s.col);
            s.escPending = savedEscPending;
            savedRow = -1;
            if (restoreCursor == 2) s.modeFlags |= CursorVisible;
            restoreCursor = 0;
        }
        if (mode == decoder_mode::kDraw && (s.modeFlags & CursorVisible)) SetCursorPhase(1);
    }

    if ((s.modeFlags & CursorVisible) || s.flashCount != 0) host_.SetTimer1(true);
    FlushCells();
    target_ = CellTarget{};
}

void Cept::TakeCharacter(int16_t mode, int c) {
    CeptState& s = ceptState;
    if (c < 0x20) {
        CeptControlCode(mode, c);
        return;
    }
    const int start = s.col;
    CeptCell& cell = ceptCells[s.row][start];
    int16_t count = 1;
    const bool oldIsAttribute = cell.code >= 0x80 && AttributePosition(cell.code) > 0;

    if (s.escPending == 1 || c >= 0x80) {
        s.escPending = 0;
        c |= 0x80;
        if (cell.code == c) {
            // The same attribute again: nothing on the page changes.
            count = 0;
            ++s.col;
            if (s.col < kCols) DeriveCursorAttributes(s.col);
        } else {
            // The new code is in place before the old one's span is worked out: a
            // removal may re-render the whole row, which must not see the old code.
            const int16_t old = cell.code;
            cell.code = static_cast<int16_t>(c);
            if (oldIsAttribute) {
                count = old;
                int16_t removed = -1;
                AttributeChangeSpan(mode, count, removed);
            }
            int16_t p = AttributePosition(c);
            if (p > 0) AttributeChangeSpan(mode, count, p);
        }
    } else {
        if (c == 0x5F) c = 0x23;  // the "#" key arrives as "_"
        if (oldIsAttribute) {
            count = cell.code;
            cell.code = static_cast<int16_t>(c);
            int16_t removed = -1;
            AttributeChangeSpan(mode, count, removed);
        } else {
            cell.code = static_cast<int16_t>(c);
        }
    }

    if (count != 0) {
        RenderSpan(mode, count);
        CeptRow& row = ceptRows[s.row];
        if (row.usedLength < start) row.usedLength = static_cast<int16_t>(start);
        s.col = static_cast<int16_t>(start + 1);
    }
    if (s.col > kCols) {
        // The page never scrolls: past row 24 writing goes on at the top.
        s.col = 1;
        s.row = s.row >= kRows ? 1 : s.row + 1;
        DeriveCursorAttributes(s.col);
    }
}

void Cept::CeptControlCode(int16_t mode, int c) {
    CeptState& s = ceptState;
    const Globals& g = host_.G();
    switch (c) {
    case 0x07:
        if (g.soundOn != 0) host_.Beep();
        break;
    case 0x08: --s.col; WrapAndDerive(); break;
    case 0x09: ++s.col; WrapAndDerive(); break;
    case 0x0A: s.col += kCols; WrapAndDerive(); break;
    case 0x0B: s.col -= kCols; WrapAndDerive(); break;
    case 0x0C: ClearPage(mode); break;
    case 0x0D:
        s.col = 1;
        s.fg = g.foregroundIndex;
        s.bg = g.backgroundIndex;
        s.attr = 0;
        break;
    case 0x11: s.modeFlags |= CursorVisible; break;
    case 0x14: s.modeFlags &= ~CursorVisible; break;
    case 0x1B: s.escPending = 1; break;
    case 0x1E:
        s.row = 1;
        s.col = 1;
        s.fg = g.foregroundIndex;
        s.bg = g.backgroundIndex;
        s.attr = 0;
        break;
    default: break;
    }
}

void Cept::WrapAndDerive() {
    CeptState& s = ceptState;
    if (s.col > kCols) {
        s.col -= kCols;
        if (++s.row > kRows) s.row = 1;
    } else if (s.col < 1) {
        s.col += kCols;
        if (--s.row < 1) s.row = kRows;
    }
    DeriveCursorAttributes(s.col);
}

void Cept::DeriveCursorAttributes(int col) {
    CeptState& s = ceptState;
    const Globals& g = host_.G();
    const auto& cells = ceptCells[s.row];
    if (ceptRows[s.row].usedLength != 0) {
        for (int c = col > kCols ? kCols : col; c >= 1; --c) {
            if (cells[c].code == 0) continue;
            s.fg = static_cast<int16_t>(cells[c].fgPlus1 - 1);
            s.bg = static_cast<int16_t>(cells[c].bgPlus1 - 1);
            s.attr = cells[c].attr;
            return;
        }
    }
    s.fg = g.foregroundIndex;
    s.bg = g.backgroundIndex;
    s.attr = 0;
}

void Cept::ClearPage(int16_t mode) {
    CeptState& s = ceptState;
    const Globals& g = host_.G();
    s.fg = g.foregroundIndex;
    s.bg = g.backgroundIndex;
    s.escPending = 0;
    s.row = 1;
    s.col = 1;
    s.attr = 0;
    s.flashPhase = 0;
    s.flashCount = 0;
    for (auto& row : ceptCells) row.fill(CeptCell{});
    ceptRows.fill(CeptRow{});
    for (int r = 1; r <= kRows; ++r) {
        ceptCells[r][1].fgPlus1 = static_cast<int16_t>(8 + g.intensityOffset);
        ceptCells[r][1].bgPlus1 = static_cast<int16_t>(g.backgroundIndex + 1);
    }
    if (mode != decoder_mode::kDraw || host_.IsMinimized()) return;

    FlushCells();
    Gdi& dc = host_.Dc();
    backColourCache = s.bg;
    textColourCache = s.fg;
    dc.SetTextColor(PaletteRgb(s.fg));
    dc.SetBkColor(WindowBackground());
    dc.SetBkMode(OPAQUE);
    static constexpr char kSpaces[] = "                                        ";
    for (int i = 0; i < kRows; ++i) dc.TextOut(0, i * g.cellHeight + g.screenTop, kSpaces, kCols);
}

std::string Cept::PageText(int16_t mode) const {
    std::string out;
    out.reserve(mode == 0 ? kRows * (kCols + 2) + 1 : kRows * kCols);
    if (mode == 0) out += '\x0C';
    for (int r = 1; r <= kRows; ++r) {
        char line[kCols];
        int n = 0;  // length without trailing spaces
        for (int c = 1; c <= kCols; ++c) {
            const int16_t code = ceptCells[r][c].code;
            line[c - 1] = code != 0 ? static_cast<char>(code) : ' ';
            if (line[c - 1] != ' ') n = c;
        }
        if (mode == 1) {
            out.append(line, kCols);
        } else if (n == 0) {
            out += '\x0A';
        } else if (n < 38) {
            out.append(line, n);
            out += "\x0D\x0A";
        } else {
            out.append(line, kCols);  // the 40th character wraps to the next row
        }
    }
    return out;
}

void Cept::CeptReset() {
    host_.SetScreen();
    textColourCache = -1;
    backColourCache = -1;
    int16_t mode = 0;
    std::string ff(1, '\x0C');
    CeptWrite(mode, ff);
}

void Cept::CeptRepaint() {
    if (host_.IsMinimized()) return;
    const QRgb wanted = PaletteRgb(host_.G().backgroundIndex);
    if (windowBackground_ != wanted) {
        Gdi& dc = host_.Dc();
        dc.SetBkMode(OPAQUE);
        windowBackground_ = wanted;
        dc.SetBkColor(wanted);
        dc.SetBkMode(OPAQUE);
    }
    int16_t mode = 8;
    std::string empty;
    CeptWrite(mode, empty);
}

}  // namespace zuduze
