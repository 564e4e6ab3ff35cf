// Twips over the primary screen's logical resolution.
#include "screen/twips.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMargins>
#include <QStyle>
#include <QWindow>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace zuduze::twips {

namespace {
QScreen* Screen() { return QGuiApplication::primaryScreen(); }
double Dpi(bool x) {
    QScreen* s = Screen();
    const double d = s ? (x ? s->logicalDotsPerInchX() : s->logicalDotsPerInchY()) : 96.0;
    return d > 0 ? d : 96.0;
}
}  // namespace

double PerPixelX() { return 1440.0 / Dpi(true); }
double PerPixelY() { return 1440.0 / Dpi(false); }
int ToPxX(double t) { return static_cast<int>(std::lround(t / PerPixelX())); }
int ToPxY(double t) { return static_cast<int>(std::lround(t / PerPixelY())); }
double FromPxX(double px) { return px * PerPixelX(); }
double FromPxY(double px) { return px * PerPixelY(); }

double ScreenWidth() { return FromPxX(Screen() ? Screen()->geometry().width() : 800); }
double ScreenHeight() { return FromPxY(Screen() ? Screen()->geometry().height() : 600); }

void Place(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(ToPxX(left), ToPxY(top), std::max(1, ToPxX(width)), std::max(1, ToPxY(height)));
}

bool FrameKnown(const QWidget* w) {
    if (!w->isWindow() || QGuiApplication::platformName() != QLatin1String("xcb")) return true;
    const QWindow* h = w->windowHandle();
    return h && !h->frameMargins().isNull();
}

namespace {
// The window manager tells the frame only once the window is mapped; before
// that a title bar and thin borders are assumed, so the first layout fits.
QMargins Frame(const QWidget* w) {
    if (QWindow* h = w->windowHandle()) {
        const QMargins m = h->frameMargins();
        if (!m.isNull()) return m;
    }
    if (!w->isWindow() || w->isVisible() || QGuiApplication::platformName() != QLatin1String("xcb")) {
        const QRect f = w->frameGeometry(), g = w->geometry();
        return {g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom()};
    }
    const int border = 1;
    const int title = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight) + 4;
    return {border, title, border, border};
}
}  // namespace

double FrameWidth(const QWidget* w) {
    const QMargins m = Frame(w);
    return FromPxX(m.left() + m.right());
}
double FrameHeight(const QWidget* w) {
    const QMargins m = Frame(w);
    return FromPxY(m.top() + m.bottom());
}
double OuterWidth(const QWidget* w) { return FromPxX(w->frameGeometry().width()); }
double OuterHeight(const QWidget* w) { return FromPxY(w->frameGeometry().height()); }
double Left(const QWidget* w) { return FromPxX(w->frameGeometry().x()); }
double Top(const QWidget* w) { return FromPxY(w->frameGeometry().y()); }

void Move(QWidget* w, double left, double top) { w->move(static_cast<int>(std::lround(left / PerPixelX())), static_cast<int>(std::lround(top / PerPixelY()))); }

QSize InnerSizeFor(const QWidget* w, double width, double height) {
    const QMargins m = Frame(w);
    const int fw = m.left() + m.right();
    const int fh = m.top() + m.bottom();
    return {std::max(1, ToPxX(width) - fw), std::max(1, ToPxY(height) - fh)};
}

void SetOuterSize(QWidget* w, double width, double height) { w->setFixedSize(InnerSizeFor(w, width, height)); }

}  // namespace zuduze::twips
