// The cell model device context.
#include "fuzz/cell_dc.h"

#include "core/state.h"

namespace zuduze::fuzz {

void CellDc::Clear(QRgb background) {
    for (auto& row : cells) row.fill(CellRecord::Of(' ', 0, background & 0xFFFFFF, false, false));
    error.clear();
    fg_ = bg_ = 0;
    bkMode_ = OPAQUE;
    bold_ = underline_ = false;
}

bool CellDc::SameLook(const CellDc& other) const {
    // A plain loop: memcmp goes through the address checker's interceptor,
    // which took a tenth of the VT100 target's time.
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kMaxColumns; ++c)
            if (!(cells[r][c] == other.cells[r][c])) return false;
    return true;
}

std::string CellDc::FirstDifference(const CellDc& other) const {
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kMaxColumns; ++c)
            if (!(cells[r][c] == other.cells[r][c])) return std::to_string(r) + "," + std::to_string(c);
    return {};
}

bool CellDc::Place(const char* what, int x, int y, int width, int height, int* col, int* row) {
    const int cw = g_.cellWidth, ch = g_.cellHeight;
    const int top = y - g_.screenTop;
    if (width <= 0 || height <= 0) {
        Fail(std::string(what) + " of no size");
        return false;
    }
    if (x < 0 || top < 0 || x % cw != 0 || top % ch != 0 || width % cw != 0 || height % ch != 0) {
        Fail(std::string(what) + " off the cell grid");
        return false;
    }
    *col = x / cw;
    *row = top / ch;
    if (*col + width / cw > columns_ || *row + height / ch > kRows) {
        Fail(std::string(what) + " outside the cells");
        return false;
    }
    return true;
}

void CellDc::TextOut(int x, int y, const char* text, int length) {
    if (!text || length < 1) return Fail("empty TextOut");
    if (bkMode_ != OPAQUE) return Fail("TextOut with a transparent background");
    int col = 0, row = 0;
    if (!Place("TextOut", x, y, length * g_.cellWidth, g_.cellHeight, &col, &row)) return;
    for (int i = 0; i < length; ++i)
        cells[row][col + i] = CellRecord::Of(static_cast<unsigned char>(text[i]), fg_, bg_, bold_, underline_);
}

void CellDc::PatBlt(int x, int y, int width, int height, uint32_t rop) {
    if (textOnly) return Fail("PatBlt");
    if (rop != DSTINVERT) return Fail("PatBlt with another operation");
    int col = 0, row = 0;
    if (!Place("PatBlt", x, y, width, height, &col, &row)) return;
    for (int r = row; r < row + height / g_.cellHeight; ++r)
        for (int c = col; c < col + width / g_.cellWidth; ++c) cells[r][c].inverted = !cells[r][c].inverted;
}

void CellDc::FillRect(int x, int y, int width, int height) {
    if (textOnly) return Fail("FillRect");
    int col = 0, row = 0;
    if (!Place("FillRect", x, y, width, height, &col, &row)) return;
    for (int r = row; r < row + height / g_.cellHeight; ++r)
        for (int c = col; c < col + width / g_.cellWidth; ++c) cells[r][c] = CellRecord::Of(' ', bg_, bg_, false, false);
}

void CellDc::SetFontStyle(bool bold, bool underline) {
    if (textOnly) return Fail("SetFontStyle");
    bold_ = bold;
    underline_ = underline;
}

}  // namespace zuduze::fuzz
