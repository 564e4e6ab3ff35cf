// VT100 drawing: runs, erases, the cursor and the repaint, through the host's
// device context; a scroll's repaint is held back to the end of the block.
#include "vt100/vt100.h"

#include <algorithm>

#include "core/state.h"

namespace zuduze {

namespace {
// Drawings held behind a scroll's repaint before it is made anyway.
constexpr std::size_t kMaxHeld = 4096;
}  // namespace

void Vt100::Settle() {
    g_ = &host_.G();
    minimized_ = host_.IsMinimized();
    // No device context is asked for while minimised; nothing is drawn then.
    dc_ = minimized_ ? nullptr : &host_.Dc();
    SettlePlainPen();
}

void Vt100::FlushRun() {
    if (vtRunLength != 0) DrawText(vtRow, vtRunStart, Text(vtRow).data() + vtRunStart, vtRunLength);
    vtRunLength = 0;
}

void Vt100::ShowCursor() {
    if (vtCursorShown || g_->STprg != stprg::kOpen) return;
    if (CanDraw()) {
        DrawHeld();
        const Globals& g = *g_;
        // After the 80th character the cursor waits on the last column, as on a terminal.
        cursorRow_ = vtRow;
        cursorCol_ = std::min(vtCol, kColumns - 1);
        dc_->PatBlt(cursorCol_ * g.cellWidth, cursorRow_ * g.cellHeight + g.screenTop, g.cellWidth,
                          g.cellHeight, DSTINVERT);
        cursorDrawn_ = true;
    }
    vtCursorShown = true;
}

void Vt100::HideCursor() {
    if (!vtCursorShown) return;
    // An inverted cell on the image is undone even by a block that draws nothing else.
    if (cursorDrawn_ && !minimized_) {
        DrawHeld();
        const Globals& g = *g_;
        dc_->PatBlt(cursorCol_ * g.cellWidth, cursorRow_ * g.cellHeight + g.screenTop, g.cellWidth,
                          g.cellHeight, DSTINVERT);
    }
    cursorDrawn_ = false;
    vtCursorShown = false;
}

bool Vt100::Hold(int row, int col, int rows, int cols, const char* text) {
    if (!repaintHeld_) return false;
    if (held_.size() >= kMaxHeld) {
        DrawHeld();
        return false;
    }
    HeldDraw d;
    d.pen = pen_;
    d.row = static_cast<int16_t>(row);
    d.col = static_cast<int16_t>(col);
    d.rows = static_cast<int16_t>(rows);
    d.cols = static_cast<int16_t>(cols);
    if (text) {
        d.textAt = static_cast<int32_t>(heldText_.size());
        heldText_.append(text, static_cast<size_t>(cols));
    }
    held_.push_back(d);
    return true;
}

void Vt100::DrawText(int row, int col, const char* text, int length) {
    if (!CanDraw() || length <= 0) return;
    if (!Hold(row, col, 1, length, text)) TextNow(pen_, row, col, text, length);
}

void Vt100::DrawFill(int row, int col, int rows, int cols) {
    if (!CanDraw() || rows <= 0 || cols <= 0) return;
    if (!Hold(row, col, rows, cols, nullptr)) FillNow(pen_, row, col, rows, cols);
}

void Vt100::TextNow(const Pen& pen, int row, int col, const char* text, int length) {
    // Never past the 80th column, whatever asked for it.
    if (row < 0 || row >= kRows || col < 0 || col >= kColumns) return;
    length = std::min(length, kColumns - col);
    if (length <= 0) return;
    UsePen(pen);
    const Globals& g = *g_;
    dc_->TextOut(col * g.cellWidth, row * g.cellHeight + g.screenTop, text, length);
}

void Vt100::FillNow(const Pen& pen, int row, int col, int rows, int cols) {
    if (row < 0 || col < 0 || row >= kRows || col >= kColumns) return;
    rows = std::min(rows, kRows - row);
    cols = std::min(cols, kColumns - col);
    if (rows <= 0 || cols <= 0) return;
    UsePen(pen);
    const Globals& g = *g_;
    dc_->FillRect(col * g.cellWidth, row * g.cellHeight + g.screenTop, cols * g.cellWidth,
                        rows * g.cellHeight);
}

void Vt100::UsePen(const Pen& pen) {
    Gdi& dc = *dc_;
    if (!dcKnown_) {
        // Another decoder or the window may have used the context since our last call.
        dc.SetBkMode(OPAQUE);
        dc.SetTextColor(pen.text);
        dc.SetBkColor(pen.back);
        dc.SetFontStyle(pen.bold, pen.underline);
        dcPen_ = pen;
        dcKnown_ = true;
        return;
    }
    if (pen.text != dcPen_.text) dc.SetTextColor(pen.text);
    if (pen.back != dcPen_.back) dc.SetBkColor(pen.back);
    if (pen.bold != dcPen_.bold || pen.underline != dcPen_.underline) dc.SetFontStyle(pen.bold, pen.underline);
    dcPen_ = pen;
}

void Vt100::VtRepaint() {
    if (!inWrite_) Settle();
    if (!CanDraw()) return;
    if (!inWrite_) dcKnown_ = false;
    const bool shown = vtCursorShown;
    HideCursor();
    if (inWrite_ && !stepwise_) {
        // Nothing of the block is visible before it ends: paint once, at the end.
        DropHeld();
        repaintHeld_ = true;
    } else {
        PaintScreen(vtAttributes);
    }
    // The walk over the cells must not change the attributes in force for what follows.
    pen_ = PlainPen();
    vtSavedBackground = pen_.back;
    for (int i = 0; i < appliedCount_; ++i) ApplyAttribute(applied_[i], pen_, vtSavedBackground);
    if (shown) ShowCursor();
}

void Vt100::PaintScreen(const Grid& attributes) {
    Pen walk = PlainPen();
    QRgb saved = walk.back;
    char walkAttribute = '0';
    for (int r = 0; r < kRows; ++r) {
        const auto& attrs = attributes[Physical(r)];
        const char* text = Text(r).data();
        if (attrs == vtBlankAttributes) {
            // A plain row is plain, whatever the row before it left in force.
            if (walkAttribute != '0') {
                ApplyAttribute(0, walk, saved);
                walkAttribute = '0';
            }
            TextNow(walk, r, 0, text, kColumns);
            continue;
        }
        // Cell by cell, as each cell's attribute character applies; cells that end up
        // with the same colours go out together.
        int start = 0;
        Pen runPen = walk;
        for (int c = 0; c < kColumns; ++c) {
            const char a = attrs[c];
            // The character's leading number: a digit, or 0 for "m" and the like.
            if (a != walkAttribute && ApplyAttribute(a >= '0' && a <= '9' ? a - '0' : 0, walk, saved))
                walkAttribute = a;
            if (!(walk == runPen)) {
                TextNow(runPen, r, start, text + start, c - start);
                start = c;
                runPen = walk;
            }
        }
        TextNow(runPen, r, start, text + start, kColumns - start);
    }
}

void Vt100::DrawHeld() {
    if (!repaintHeld_) return;
    PaintScreen(attributesKept_ ? repaintAttributes_ : vtAttributes);
    for (const HeldDraw& d : held_) {
        if (d.textAt < 0) {
            FillNow(d.pen, d.row, d.col, d.rows, d.cols);
        } else {
            TextNow(d.pen, d.row, d.col, heldText_.data() + d.textAt, d.cols);
        }
    }
    DropHeld();
}

void Vt100::DropHeld() {
    repaintHeld_ = false;
    attributesKept_ = false;
    held_.clear();
    heldText_.clear();
}

}  // namespace zuduze
