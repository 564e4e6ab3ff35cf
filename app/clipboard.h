// Selecting and copying the page: the mouse selection drawn as inverted
// cells, the X selection set as soon as it is made, and Ctrl+Shift+C /
// Ctrl+Insert copying it (or the whole page) as UTF-8 text and HTML.
#pragma once

#include <QPoint>
#include <QString>
#include <memory>
#include <optional>
#include <string>

#include "app/page_text.h"
#include "core/emulation.h"
#include "screen/selection.h"

class QKeyEvent;
class QMimeData;
class QMouseEvent;

namespace zuduze {

class TTY;

class Clipboard {
public:
    explicit Clipboard(TTY& w);

    // Mouse events of the terminal area; true when taken.
    bool MousePress(QMouseEvent* e);
    bool MouseMove(QMouseEvent* e);
    bool MouseRelease(QMouseEvent* e);
    // Copy and paste keys; true when taken (the board never sees them).
    bool KeyPress(QKeyEvent* e);

    // The page of the emulation on the screen, as text.
    PageGrid Page() const;
    // The selection, or the whole page when nothing is selected.
    std::vector<CellSpan> CopySpans() const;
    std::string CopyText() const;
    // Both forms, for the clipboard and the X selection.
    std::unique_ptr<QMimeData> CopyData() const;
    void Copy();

    // Before the cells go on the image: a new page or another emulation
    // clears the selection; the marks follow it.
    void BeforeFlush();

    Selection& Sel() { return sel_; }
    void ClearSelection();
    // The cell under a point of the window (clamped to the page); false above the page.
    bool CellAt(QPoint p, CellPos& at) const;

private:
    void SelectionMade();
    void Mark();

    TTY& w_;
    Selection sel_;
    bool dragging_ = false;
    int clears_ = -1;
    std::optional<Emulation> emulation_;
    // Double and triple clicks: counted by time and cell.
    qint64 lastPress_ = -1;
    CellPos lastCell_;
    int clicks_ = 0;
};

}  // namespace zuduze
