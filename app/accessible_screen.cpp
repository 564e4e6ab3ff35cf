// Accessibility of the main window over Qt's accessibility interfaces.
#include "app/accessible_screen.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <algorithm>

#include "app/button_label.h"
#include "app/inet.h"
#include "screen/decoder.h"
#include "app/page_text.h"

namespace zuduze {

namespace {

QString PlainCaption(QString s) {
    s.remove(QStringLiteral("<u>"));
    s.remove(QStringLiteral("</u>"));
    s.remove(QLatin1Char('&'));
    return s.trimmed();
}

// A label that acts as a button: its click is the release of the left button on it.
class AccessibleButton : public QAccessibleWidget {
public:
    explicit AccessibleButton(QLabel* l) : QAccessibleWidget(l, QAccessible::Button) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return PlainCaption(static_cast<QLabel*>(widget())->text());
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name != pressAction() || !widget()->isEnabled()) return;
        const QPointF centre = QRectF(widget()->rect()).center();
        QMouseEvent release(QEvent::MouseButtonRelease, centre, widget()->mapToGlobal(centre), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget(), &release);
    }
};

QAccessibleInterface* Factory(const QString&, QObject* object) {
    if (auto* w = qobject_cast<TTY*>(object)) return new AccessibleScreen(w);
    // The blank filler under the soft keys stays a plain label.
    if (auto* l = qobject_cast<ButtonLabel*>(object); l && !PlainCaption(l->text()).isEmpty())
        return new AccessibleButton(l);
    return nullptr;
}

bool listening = false;

}  // namespace

void InstallAccessibility() {
    static const bool once = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)once;
}

AccessibleScreen::AccessibleScreen(TTY* w) : QAccessibleWidget(w, QAccessible::Terminal) {}

TTY& AccessibleScreen::Tty() const { return *static_cast<TTY*>(widget()); }

void* AccessibleScreen::interface_cast(QAccessible::InterfaceType t) {
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
}

QString AccessibleScreen::text(QAccessible::Text t) const {
    if (t == QAccessible::Value) return Read().text;
    return QAccessibleWidget::text(t);
}

AccessibleScreen::Page AccessibleScreen::Read() const {
    const PageGrid grid = Tty().clip.Page();
    Page p;
    p.columns = grid.columns;
    for (int r = 0; r < grid.rows; ++r) {
        p.rowStart[static_cast<size_t>(r)] = static_cast<int>(p.text.size());
        p.text += QString::fromUtf8(PlainText(grid, {{r, 0, grid.columns - 1, true}}));
    }
    p.rowStart[static_cast<size_t>(grid.rows)] = static_cast<int>(p.text.size());
    return p;
}

int AccessibleScreen::CursorOffset(const Page& p) const {
    int row = 0, col = 0;
    if (!Tty().ActiveDecoder().CursorCell(col, row)) return -1;
    row = std::clamp(row, 0, 23);
    const int start = p.rowStart[static_cast<size_t>(row)], end = p.rowStart[static_cast<size_t>(row) + 1] - 1;
    // Past the end of the row's text the cursor stands at its line end.
    int offset = start;
    for (int c = 0; c < col && offset < end; ++c) offset += p.text.at(offset).isHighSurrogate() ? 2 : 1;
    return offset;
}

void AccessibleScreen::selection(int, int* startOffset, int* endOffset) const { *startOffset = *endOffset = 0; }

int AccessibleScreen::cursorPosition() const { return CursorOffset(Read()); }

QString AccessibleScreen::text(int startOffset, int endOffset) const {
    const QString t = Read().text;
    if (endOffset < 0 || endOffset > t.size()) endOffset = static_cast<int>(t.size());
    startOffset = std::clamp(startOffset, 0, endOffset);
    return t.mid(startOffset, endOffset - startOffset);
}

int AccessibleScreen::characterCount() const { return static_cast<int>(Read().text.size()); }

QRect AccessibleScreen::characterRect(int offset) const {
    const Page p = Read();
    const Globals& g = Tty().g;
    int row = 0;
    while (row < 23 && p.rowStart[static_cast<size_t>(row) + 1] <= offset) ++row;
    int col = 0;
    for (int i = p.rowStart[static_cast<size_t>(row)]; i < offset && i < p.text.size(); ++i)
        if (!p.text.at(i).isLowSurrogate()) ++col;
    const QPoint topLeft =
        Tty().mapToGlobal(Tty().ScreenOrigin() + QPoint(col * g.cellWidth, g.screenTop + row * g.cellHeight));
    return QRect(topLeft, QSize(g.cellWidth, g.cellHeight));
}

int AccessibleScreen::offsetAtPoint(const QPoint& point) const {
    const Page p = Read();
    const Globals& g = Tty().g;
    const QPoint local = Tty().mapFromGlobal(point) - Tty().ScreenOrigin();
    if (local.y() < g.screenTop || g.cellWidth <= 0 || g.cellHeight <= 0) return -1;
    const int row = std::min(23, (local.y() - g.screenTop) / g.cellHeight);
    const int col = local.x() / g.cellWidth;
    int offset = p.rowStart[static_cast<size_t>(row)];
    const int end = p.rowStart[static_cast<size_t>(row) + 1] - 1;
    for (int c = 0; c < col && offset < end; ++c) offset += p.text.at(offset).isHighSurrogate() ? 2 : 1;
    return offset;
}

QString AccessibleScreen::attributes(int offset, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = offset;
    return {};
}

void AccessibleScreen::Flushed() {
    const Page p = Read();
    if (p.text != last_) {
        // Only the changed stretch is reported, so a reader speaks what is new.
        const QString& old = last_;
        int prefix = 0;
        while (prefix < old.size() && prefix < p.text.size() && old[prefix] == p.text[prefix]) ++prefix;
        int suffix = 0;
        while (suffix < old.size() - prefix && suffix < p.text.size() - prefix &&
               old[old.size() - 1 - suffix] == p.text[p.text.size() - 1 - suffix])
            ++suffix;
        QAccessibleTextUpdateEvent e(widget(), prefix, old.mid(prefix, old.size() - prefix - suffix),
                                     p.text.mid(prefix, p.text.size() - prefix - suffix));
        last_ = p.text;
        ++textEvents_;
        QAccessible::updateAccessibility(&e);
    }
    const int cursor = CursorOffset(p);
    if (cursor != lastCursor_ && cursor >= 0) {
        QAccessibleTextCursorEvent e(widget(), cursor);
        QAccessible::updateAccessibility(&e);
    }
    lastCursor_ = cursor;
}

void SetAccessibleListening(bool on) { listening = on; }

void AccessibleFlushed(TTY& w) {
    if (!QAccessible::isActive() && !listening) return;
    if (auto* i = dynamic_cast<AccessibleScreen*>(QAccessible::queryAccessibleInterface(&w))) i->Flushed();
}

}  // namespace zuduze
