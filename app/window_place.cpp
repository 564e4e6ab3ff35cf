// The main window's size and place: resized by the user (the largest cell
// that fits), maximised and full screen, and its place and state kept in the
// settings file from one run to the next.
#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>

#include "app/inet.h"
#include "screen/canvas.h"
#include "screen/screen_config.h"
#include "screen/twips.h"

namespace zuduze {

namespace {
const char* const kStateNormal = "normal";
const char* const kStateMaximised = "maximised";
const char* const kStateFullScreen = "fullscreen";
}  // namespace

void TTY::PlaceWindow(double left, double top, double width, double height) {
    const QSize inner = twips::InnerSizeFor(this, width, height);
    laidOut_ = inner;
    resize(inner);
    twips::Move(this, left, top);
}

bool TTY::KeepsWindowSize() const { return isMaximized() || isFullScreen() || userSized_; }

QSize TTY::ClientSizePx() const { return size(); }

void TTY::SetScreenOrigin(QPoint origin) {
    if (origin == screenOrigin_) return;
    screenOrigin_ = origin;
    update();
}

void TTY::SetSmallestClientSize(QSize size) { setMinimumSize(size); }

void TTY::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // A size the layout asked for itself needs nothing more.
    if (size() == laidOut_ || fitQueued_) return;
    fitQueued_ = true;
    QTimer::singleShot(0, this, [this] { FitToWindow(); });
}

void TTY::FitToWindow() {
    fitQueued_ = false;
    if (IsMinimized() || size() == laidOut_) return;
    // A size the user gave the window stays until the size keys or the options set one.
    if (!isMaximized() && !isFullScreen()) userSized_ = true;
    laidOut_ = size();
    g.fontSize = FittingFontSize(*this, size());
    setscreen(*this);
    if (scrollMarker_ && scrollMarker_->isVisible()) ShowScrollMarker();
    // No repaint is under way to draw on the cleared image.
    g.nopaint = 0;
    Invalidate();
}

void TTY::ToggleFullScreen() {
    if (isFullScreen()) {
        if (wasMaximised_)
            showMaximized();
        else
            showNormal();
    } else {
        wasMaximised_ = isMaximized();
        showFullScreen();
    }
}

void TTY::RestorePlace() {
    const StoreResult read = settings.Read(files_.Path(".settings"));
    if (!read.ok) ShowMessage(read.message);
    const int x = settings.GetInt("window.x", 0), y = settings.GetInt("window.y", 0);
    const int wd = settings.GetInt("window.width", 0), ht = settings.GetInt("window.height", 0);
    const std::string state = settings.Get("window.state").value_or(kStateNormal);
    const QRect place(x, y, wd, ht);
    // Only a place that still lies on one of the screens; otherwise centred as always.
    bool fits = wd > 0 && ht > 0;
    if (fits) {
        fits = false;
        for (const QScreen* s : QGuiApplication::screens()) fits = fits || s->geometry().contains(place);
    }
    if (!fits) return;
    layoutState.centrePending = false;
    layoutState.startCentred = false;
    if (place.size() != laidOut_) userSized_ = true;
    setGeometry(place);
    // Full screen goes back to the state it was entered from.
    wasMaximised_ = settings.GetInt("window.maximised", state == kStateMaximised ? 1 : 0) != 0;
    if (state == kStateFullScreen)
        setWindowState(Qt::WindowFullScreen);
    else if (state == kStateMaximised)
        setWindowState(Qt::WindowMaximized);
}

void TTY::KeepPlace() {
    const bool full = isFullScreen(), max = isMaximized();
    const QRect place = full || max ? normalGeometry() : geometry();
    if (place.isValid()) {
        settings.SetInt("window.x", place.x());
        settings.SetInt("window.y", place.y());
        settings.SetInt("window.width", place.width());
        settings.SetInt("window.height", place.height());
    }
    settings.Set("window.state", full ? kStateFullScreen : max ? kStateMaximised : kStateNormal);
    settings.SetInt("window.maximised", (full ? wasMaximised_ : max) ? 1 : 0);
}

}  // namespace zuduze
