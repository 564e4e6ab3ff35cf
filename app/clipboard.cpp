// The mouse selection, the X selection and the copy keys.
#include "app/clipboard.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyleHints>

#include "app/inet.h"
#include "screen/decoder.h"

namespace zuduze {

namespace {
bool IsWordChar(char32_t c) { return c != U' '; }
}  // namespace

Clipboard::Clipboard(TTY& w) : w_(w) {}

PageGrid Clipboard::Page() const {
    return ReadPage(w_.ActiveDecoder(), w_.g);
}

bool Clipboard::CellAt(QPoint p, CellPos& at) const {
    const Globals& g = w_.g;
    p -= w_.ScreenOrigin();  // the screen may sit centred in a larger window
    if (p.y() < g.screenTop || g.cellWidth <= 0 || g.cellHeight <= 0) return false;
    at = {p.x() / g.cellWidth, (p.y() - g.screenTop) / g.cellHeight};
    at.col = std::clamp(at.col, 0, sel_.Columns() - 1);
    at.row = std::clamp(at.row, 0, sel_.Rows() - 1);
    return true;
}

bool Clipboard::MousePress(QMouseEvent* e) {
    BeforeFlush();  // the page size of the emulation shown
    if (e->button() == Qt::MiddleButton) {
        w_.paste.FromClipboard(QClipboard::Selection);
        return true;
    }
    CellPos at;
    if (e->button() != Qt::LeftButton || !CellAt(e->position().toPoint(), at)) return false;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    clicks_ = lastPress_ >= 0 && now - lastPress_ <= interval && at == lastCell_ ? clicks_ % 3 + 1 : 1;
    lastPress_ = now;
    lastCell_ = at;
    if (clicks_ == 1) {
        const bool rectangle = (e->modifiers() & Qt::AltModifier) != 0;
        sel_.Clear();
        sel_.Start(at, rectangle ? Selection::Shape::Rectangle : Selection::Shape::Linear);
        dragging_ = true;
        Mark();
        return true;
    }
    dragging_ = false;
    if (clicks_ == 2) {
        const PageGrid page = Page();
        CellPos from, to;
        WordAround(at, page.columns, [&](int col) { return IsWordChar(page.At(col, at.row).ch); }, from, to);
        sel_.Set(from, to, Selection::Shape::Linear);
    } else {
        sel_.Set({0, at.row}, {sel_.Columns() - 1, at.row}, Selection::Shape::Linear);
    }
    SelectionMade();
    return true;
}

bool Clipboard::MouseMove(QMouseEvent* e) {
    if (!dragging_ || !(e->buttons() & Qt::LeftButton)) return false;
    const Globals& g = w_.g;
    // Above the page the drag keeps to its first row.
    const QPoint p = e->position().toPoint() - w_.ScreenOrigin();
    CellPos at{p.x() / std::max<int>(g.cellWidth, 1), std::max(0, (p.y() - g.screenTop) / std::max<int>(g.cellHeight, 1))};
    if (p.y() < g.screenTop) at.row = 0;
    sel_.Extend(at);
    Mark();
    return true;
}

bool Clipboard::MouseRelease(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !dragging_) return false;
    dragging_ = false;
    if (!sel_.Empty()) SelectionMade();
    return true;
}

void Clipboard::SelectionMade() {
    Mark();
    QClipboard* c = QGuiApplication::clipboard();
    if (c && c->supportsSelection()) c->setMimeData(CopyData().release(), QClipboard::Selection);
}

void Clipboard::ClearSelection() {
    sel_.Clear();
    dragging_ = false;
    Mark();
}

void Clipboard::Mark() {
    w_.Image().SetMarked([this](int col, int row) { return sel_.Contains(col, row); });
}

void Clipboard::BeforeFlush() {
    const Decoder& d = w_.ActiveDecoder();
    const int clears = d.PageClears();
    if (w_.g.emulation != emulation_ || clears != clears_) {
        emulation_ = w_.g.emulation;
        clears_ = clears;
        sel_.SetPage(d.Columns(), d.Rows());
        if (!sel_.Empty()) ClearSelection();
    }
    // A new layout starts the grid afresh; the marks are set again.
    if (!sel_.Empty()) Mark();
}

std::vector<CellSpan> Clipboard::CopySpans() const {
    const PageGrid page = Page();
    if (!sel_.Empty() && sel_.Columns() == page.columns) return sel_.Spans();
    return Selection::WholePage(page.columns, page.rows);
}

std::string Clipboard::CopyText() const { return PlainText(Page(), CopySpans()); }

std::unique_ptr<QMimeData> Clipboard::CopyData() const {
    const PageGrid page = Page();
    const std::vector<CellSpan> spans = CopySpans();
    auto data = std::make_unique<QMimeData>();
    data->setText(QString::fromUtf8(PlainText(page, spans)));
    data->setHtml(HtmlText(page, spans));
    return data;
}

void Clipboard::Copy() {
    BeforeFlush();
    if (QClipboard* c = QGuiApplication::clipboard()) c->setMimeData(CopyData().release(), QClipboard::Clipboard);
}

bool Clipboard::KeyPress(QKeyEvent* e) {
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const int key = e->key();
    if ((key == Qt::Key_C && mods == (Qt::ControlModifier | Qt::ShiftModifier)) ||
        (key == Qt::Key_Insert && mods == Qt::ControlModifier)) {
        Copy();
        return true;
    }
    if ((key == Qt::Key_V && mods == (Qt::ControlModifier | Qt::ShiftModifier)) ||
        (key == Qt::Key_Insert && mods == Qt::ShiftModifier)) {
        w_.paste.FromClipboard(QClipboard::Clipboard);
        return true;
    }
    return false;
}

}  // namespace zuduze
