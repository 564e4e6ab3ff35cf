// Putting CEPT cells on the screen: glyph choice (text, mosaics, held
// mosaics, conceal), the colour caches, the block cursor and flashing, and
// the short path of the common displayable character beside its drawing.
#include "core/state.h"
#include "cept/cept.h"

namespace zuduze {

namespace {

// Mosaic glyph for a display code in a mosaic row. Capitals and @ [ \ ] ^ _
// stay text (blast-through); the font holds separated mosaics 0x40 below contiguous.
int MosaicGlyph(int d, int attr) {
    if (!(attr & AttrMosaic) || d == 0x20 || (d >= 0x40 && d <= 0x5F)) return d;
    d = (d <= 0x3F ? d - 0x20 : d - 0x40) + 0xC0;
    if (attr & AttrSeparated) d -= 0x40;
    return d;
}

}  // namespace

QRgb Cept::WindowBackground() const { return PaletteRgb(host_.G().backgroundIndex); }

void Cept::SetBackColour(int bg) { SetBackColour(host_.Dc(), bg); }

void Cept::SetBackColour(Gdi& dc, int bg) {
    if (backColourCache == bg) return;
    dc.SetBkColor(PaletteRgb(bg));
    backColourCache = static_cast<int16_t>(bg);
    dc.SetBkMode(OPAQUE);
}

Cept::CellTarget Cept::Target() {
    if (host_.IsMinimized()) return {};
    const Globals& g = host_.G();
    return {&host_.Dc(), g.cellWidth, g.cellHeight, g.screenTop};
}

void Cept::DrawCell(int col, int row, int code, int fg, int bg, int attr) {
    if (target_.dc) DrawCell(target_, col, row, code, fg, bg, attr);
}

void Cept::FlushCells() {
    if (run_.length == 0) return;
    const int n = run_.length;
    run_.length = 0;
    const CellTarget& t = target_;
    Gdi& dc = *t.dc;
    if (textColourCache != run_.fg) {
        dc.SetTextColor(PaletteRgb(run_.fg));
        textColourCache = static_cast<int16_t>(run_.fg);
    }
    SetBackColour(dc, run_.bg);
    dc.CellsOut((run_.col - 1) * t.cellWidth, (run_.row - 1) * t.cellHeight + t.screenTop, t.cellWidth, run_.col - 1,
                run_.row - 1, run_.glyphs, n);
}

void Cept::DrawCell(const CellTarget& t, int col, int row, int code, int fg, int bg, int attr) {
    FlushCells();
    int d = 0x20;
    if (code >= 0x80) {
        // A held mosaic shows only in mosaic mode; in text mode it would come out as a letter.
        if ((attr & (AttrHold | AttrMosaic)) == (AttrHold | AttrMosaic)) d = HeldMosaic(row, col);
    } else if (code != 0 && (reveal || !(attr & AttrConceal))) {
        d = code;
    }
    d = MosaicGlyph(d, attr);

    Gdi& dc = *t.dc;
    if (textColourCache != fg) {
        dc.SetTextColor(PaletteRgb(fg));
        textColourCache = static_cast<int16_t>(fg);
    }
    SetBackColour(dc, bg);
    const char glyph = static_cast<char>(d);
    dc.CellsOut((col - 1) * t.cellWidth, (row - 1) * t.cellHeight + t.screenTop, t.cellWidth, col - 1, row - 1, &glyph, 1);
}

// The common case on its own: a displayable character over a cell that holds
// no attribute, which re-renders that one cell. False when it is another case.
bool Cept::TakeDisplayable(int16_t mode, int c) {
    CeptState& s = ceptState;
    if (c < 0x20 || c >= 0x80 || s.escPending == 1) return false;
    const int r = s.row, col = s.col;
    CeptCell& cell = ceptCells[r][col];
    if (cell.code >= 0x80 && AttributePosition(cell.code) > 0) return false;
    cell.code = static_cast<int16_t>(c == 0x5F ? 0x23 : c);  // the "#" key arrives as "_"
    if (mode == decoder_mode::kDraw && target_.dc && ceptRows[r - 1].doubleHeight < 1) {
        // What DrawCell shows for a displayable code, added to the open run.
        const int d = MosaicGlyph(reveal || !(s.attr & AttrConceal) ? cell.code : 0x20, s.attr);
        if (run_.length == 0 || run_.row != r || run_.col + run_.length != col || run_.fg != s.fg || run_.bg != s.bg) {
            FlushCells();
            run_.row = r;
            run_.col = col;
            run_.fg = s.fg;
            run_.bg = s.bg;
        }
        run_.glyphs[run_.length++] = static_cast<char>(d);
    }
    cell.fgPlus1 = static_cast<int16_t>(s.fg + 1);
    cell.bgPlus1 = static_cast<int16_t>(s.bg + 1);
    cell.attr = s.attr;
    CeptRow& row = ceptRows[r];
    if (row.usedLength < col) row.usedLength = static_cast<int16_t>(col);
    if (col < kCols) {
        s.col = static_cast<int16_t>(col + 1);
    } else {
        // The page never scrolls: past row 24 writing goes on at the top.
        s.col = 1;
        s.row = r >= kRows ? 1 : r + 1;
        DeriveCursorAttributes(s.col);
    }
    return true;
}

int Cept::HeldMosaic(int row, int col) const {
    const auto& cells = ceptCells[Clip(row, 1, kRows)];
    col = Clip(col, 1, kCols);
    // An alphanumeric colour (red to white) shows a space; judged by its letter
    // so that a raw 0x81-0x87 looks like its ESC form 0xC1-0xC7.
    const int here = AttributeLetter(cells[col].code);
    if (here >= 'A' && here <= 'G') return 0x20;
    for (int c = col; c >= 1; --c) {
        const CeptCell& cell = cells[c];
        if (cell.code < 0x80 && (cell.attr & AttrMosaic)) {
            if (cell.code == 0) return 0x20;  // a cell never written shows a space
            return cell.code >= 0x41 && cell.code <= 0x5A ? 0x20 : cell.code;
        }
    }
    return 0x20;
}

void Cept::DrawRun(int row, int firstCol, int fg, int bg, char* text, int length) {
    if (host_.IsMinimized() || length <= 0) return;
    FlushCells();
    const int a = ceptCells[row][firstCol].attr;
    if (a & AttrMosaic)
        for (int i = 0; i < length; ++i)
            text[i] = static_cast<char>(MosaicGlyph(static_cast<unsigned char>(text[i]), a & (AttrMosaic | AttrSeparated)));

    Gdi& dc = host_.Dc();
    if (textColourCache != fg) {
        dc.SetTextColor(fg == host_.G().backgroundIndex ? WindowBackground() : PaletteRgb(fg));
        textColourCache = static_cast<int16_t>(fg);
    }
    SetBackColour(bg);
    const Globals& g = host_.G();
    dc.TextOut((firstCol - 1) * g.cellWidth, (row - 1) * g.cellHeight + g.screenTop, text, length);
}

void Cept::SetCursorPhase(int state) {
    CeptState& s = ceptState;
    if (!(s.modeFlags & CursorVisible)) return;
    const int phase = state == -1 ? (cursorPhase + 1) % 2 : state;
    if (phase == cursorPhase) return;

    const Globals& g = host_.G();
    int code, fg, bg, attr;
    if (ceptRows[s.row - 1].doubleHeight != 0) {
        // Lower row of a pair: the block takes the colours of the cell above.
        const CeptCell& above = ceptCells[s.row - 1][s.col];
        code = 0x20;
        attr = 0;
        fg = above.fgPlus1 - 1;
        bg = above.bgPlus1 - 1;
        if (fg < 0) fg = g.backgroundIndex;
        if (bg < 0) bg = g.backgroundIndex;
    } else {
        code = ceptCells[s.row][s.col].code;
        fg = s.fg;
        bg = s.bg;
        attr = s.attr;
    }
    if (phase == 1) bg = g.backgroundIndex != 0 ? 0 : 8;
    cursorPhase = static_cast<int16_t>(phase);
    DrawCell(s.col, s.row, code, fg, bg, attr);
}

void Cept::FlashTick() {
    CeptState& s = ceptState;
    s.flashPhase = static_cast<int16_t>((s.flashPhase + 1) % 2);
    const bool visible = s.flashPhase == 1;
    // Phase 0 draws flashing text in its background colour.
    auto colours = [visible](const CeptCell& cell, int& fg, int& bg) {
        bg = cell.bgPlus1 - 1;
        fg = visible ? cell.fgPlus1 - 1 : bg;
    };
    auto runChar = [](int code) { return code >= 0x80 || code == 0 ? ' ' : static_cast<char>(code); };

    for (int r = 1; r <= kRows; ++r) {
        const CeptRow& row = ceptRows[r];
        if (row.flashes == 0 || row.doubleHeight < 0 || ceptRows[r - 1].doubleHeight != 0) continue;
        const auto& cells = ceptCells[r];
        char run[kCols];
        int length = 0;
        int start = 0;  // first column of the open run, 0 = none
        int fg = 0, bg = 0;
        const int used = Clip(row.usedLength, 0, kCols);
        for (int c = 1; c <= used; ++c) {
            const CeptCell& cell = cells[c];
            if (start == 0) {
                if (!(cell.attr & AttrFlash)) continue;
                if (cell.code >= 0x80) {
                    if (cell.attr & AttrHold) {
                        colours(cell, fg, bg);
                        DrawCell(c, r, cell.code, fg, bg, cell.attr);
                    }
                } else if (cell.code != 0x20 && cell.code != 0 && (reveal || !(cell.attr & AttrConceal))) {
                    start = c;
                    run[0] = runChar(cell.code);
                    length = 1;
                }
                continue;
            }
            const CeptCell& first = cells[start];
            if (cell.attr == first.attr && cell.fgPlus1 == first.fgPlus1 && cell.bgPlus1 == first.bgPlus1) {
                run[length++] = runChar(cell.code);
                continue;
            }
            int n = length;
            while (n > 0 && run[n - 1] == ' ') --n;
            if (n > 0) {
                colours(first, fg, bg);
                DrawRun(r, start, fg, bg, run, n);
            }
            start = 0;
            if ((cell.attr & AttrFlash) && cell.code < 0x80 && (reveal || !(cell.attr & AttrConceal))) {
                start = c;
                run[0] = runChar(cell.code);
                length = 1;
            }
        }
        if (start != 0) {
            colours(cells[start], fg, bg);
            DrawRun(r, start, fg, bg, run, length);
        }
    }
}

}  // namespace zuduze
