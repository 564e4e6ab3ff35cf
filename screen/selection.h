// The mouse selection on the terminal page: linear (row by row, as terminals
// do) or a rectangle, by cells; what it covers row by row, for the copy and
// for the inverted drawing.
#pragma once

#include <functional>
#include <vector>

namespace zuduze {

// A cell of the page, 0-based.
struct CellPos {
    int col = 0, row = 0;
    bool operator==(const CellPos&) const = default;
};

// One row's part of a selection: columns first..last; lineEnd when a line
// break follows it in the copied text.
struct CellSpan {
    int row = 0, first = 0, last = 0;
    bool lineEnd = false;
    bool operator==(const CellSpan&) const = default;
};

class Selection {
public:
    enum class Shape { Linear, Rectangle };

    // The page the selection lies on; a change of size clears it.
    void SetPage(int columns, int rows);
    int Columns() const { return columns_; }
    int Rows() const { return rows_; }

    // A drag: the anchor where the button went down, then the cell under the pointer.
    void Start(CellPos at, Shape shape);
    void Extend(CellPos to);
    // From one cell to another (inclusive), as a double or triple click sets it.
    void Set(CellPos from, CellPos to, Shape shape);
    void Clear();

    // Nothing selected: no drag yet, or a click that did not move.
    bool Empty() const { return !active_; }
    bool Contains(int col, int row) const;
    // The rows covered, top to bottom; empty when nothing is selected.
    std::vector<CellSpan> Spans() const;

    // The whole page as spans, every row ended by a line break.
    static std::vector<CellSpan> WholePage(int columns, int rows);

private:
    CellPos Clamp(CellPos p) const;

    int columns_ = 40, rows_ = 24;
    bool active_ = false;
    Shape shape_ = Shape::Linear;
    CellPos anchor_, extent_;
};

// The word around a cell: the run of cells, in its row, for which isWordCell
// holds; just the cell when it is not part of a word.
void WordAround(CellPos at, int columns, const std::function<bool(int col)>& isWordCell, CellPos& from,
                CellPos& to);

}  // namespace zuduze
