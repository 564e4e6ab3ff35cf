// The VT100 scrollback in the window: Shift+PgUp / Shift+PgDn and the wheel
// move the view, the marker says how far back, anything the board sends or the
// user types brings the live screen back.
#include <QLabel>

#include "app/inet.h"
#include "vt100/vt100.h"

namespace zuduze {

namespace {
// Lines one wheel notch moves; the keys move a screen less one line of context.
constexpr int kWheelLines = 3;
constexpr int kPageLines = Vt100::kRows - 1;
}  // namespace

bool TTY::ScrollbackAvailable() const {
    // Prestel pages have no history; a replay steps through its frames instead.
    return g.emulation == Emulation::Vt100 && g.STprg == stprg::kOpen && !replay.Active();
}

void TTY::ScrollView(int lines) {
    if (!ScrollbackAvailable()) return;
    const int before = vtHistory.Back();
    vtHistory.ScrollBy(lines);
    if (vtHistory.Back() == before) return;
    vt.PaintView();
    ShowScrollMarker();
    FlushNow();
}

void TTY::ScrollPage(bool back) { ScrollView(back ? kPageLines : -kPageLines); }

void TTY::ScrollWheel(int notches) { ScrollView(notches * kWheelLines); }

void TTY::BackToLive() {
    if (vtHistory.Back() == 0) return;
    vtHistory.Live();
    ShowScrollMarker();
    if (g.emulation == Emulation::Vt100) vt.VtRepaint();
}

void TTY::ShowScrollMarker() {
    if (!scrollMarker_) {
        scrollMarker_ = new QLabel(this);
        scrollMarker_->setStyleSheet(QStringLiteral("color: rgb(0,0,0); background-color: rgb(255,255,0);"));
        QFont f = scrollMarker_->font();
        f.setPointSizeF(8.25);
        f.setBold(true);
        scrollMarker_->setFont(f);
        scrollMarker_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    const int back = vtHistory.Back();
    if (back == 0) {
        scrollMarker_->hide();
        return;
    }
    scrollMarker_->setText(QStringLiteral(" storico -%1/%2 ").arg(back).arg(vtHistory.Size()));
    scrollMarker_->adjustSize();
    // The screen's top right corner, where the least of the page hides under it.
    const int right = screenOrigin_.x() + 80 * g.cellWidth;
    scrollMarker_->move(std::max(0, right - scrollMarker_->width()), screenOrigin_.y() + g.screenTop);
    scrollMarker_->show();
    scrollMarker_->raise();
}

}  // namespace zuduze
