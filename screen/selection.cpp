// Selection shapes over the page cells.
#include "screen/selection.h"

#include <algorithm>

namespace zuduze {

void Selection::SetPage(int columns, int rows) {
    if (columns == columns_ && rows == rows_) return;
    columns_ = std::max(columns, 1);
    rows_ = std::max(rows, 1);
    Clear();
}

CellPos Selection::Clamp(CellPos p) const {
    return {std::clamp(p.col, 0, columns_ - 1), std::clamp(p.row, 0, rows_ - 1)};
}

void Selection::Start(CellPos at, Shape shape) {
    shape_ = shape;
    anchor_ = extent_ = Clamp(at);
    active_ = false;  // a press alone selects nothing
}

void Selection::Extend(CellPos to) {
    to = Clamp(to);
    if (!active_ && to == anchor_) return;
    extent_ = to;
    active_ = true;
}

void Selection::Set(CellPos from, CellPos to, Shape shape) {
    shape_ = shape;
    anchor_ = Clamp(from);
    extent_ = Clamp(to);
    active_ = true;
}

void Selection::Clear() { active_ = false; }

bool Selection::Contains(int col, int row) const {
    if (!active_) return false;
    const CellPos a = anchor_, b = extent_;
    if (shape_ == Shape::Rectangle)
        return row >= std::min(a.row, b.row) && row <= std::max(a.row, b.row) && col >= std::min(a.col, b.col) &&
               col <= std::max(a.col, b.col);
    const int from = a.row * columns_ + a.col, to = b.row * columns_ + b.col;
    const int first = std::min(from, to), last = std::max(from, to);
    const int at = row * columns_ + col;
    return col >= 0 && col < columns_ && at >= first && at <= last;
}

std::vector<CellSpan> Selection::Spans() const {
    std::vector<CellSpan> spans;
    if (!active_) return spans;
    const int top = std::min(anchor_.row, extent_.row), bottom = std::max(anchor_.row, extent_.row);
    if (shape_ == Shape::Rectangle) {
        const int left = std::min(anchor_.col, extent_.col), right = std::max(anchor_.col, extent_.col);
        for (int r = top; r <= bottom; ++r) spans.push_back({r, left, right, true});
        return spans;
    }
    const bool anchorFirst = anchor_.row * columns_ + anchor_.col <= extent_.row * columns_ + extent_.col;
    const CellPos from = anchorFirst ? anchor_ : extent_, to = anchorFirst ? extent_ : anchor_;
    for (int r = top; r <= bottom; ++r) {
        CellSpan s{r, r == top ? from.col : 0, r == bottom ? to.col : columns_ - 1, false};
        // A selection that stops inside its last row copies no line break after it.
        s.lineEnd = r < bottom || s.last == columns_ - 1;
        spans.push_back(s);
    }
    return spans;
}

std::vector<CellSpan> Selection::WholePage(int columns, int rows) {
    std::vector<CellSpan> spans;
    for (int r = 0; r < rows; ++r) spans.push_back({r, 0, columns - 1, true});
    return spans;
}

void WordAround(CellPos at, int columns, const std::function<bool(int col)>& isWordCell, CellPos& from,
                CellPos& to) {
    from = to = at;
    if (!isWordCell(at.col)) return;
    while (from.col > 0 && isWordCell(from.col - 1)) --from.col;
    while (to.col < columns - 1 && isWordCell(to.col + 1)) ++to.col;
}

}  // namespace zuduze
