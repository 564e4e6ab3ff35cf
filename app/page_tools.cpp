// Beyond the board's own features: revealing concealed text, the page
// picture and recording what the board sends, for the window's hot keys.
#include "app/inet.h"
#include "screen/decoder.h"
#include "store/page_picture.h"

namespace zuduze {

void TTY::ToggleReveal() {
    // One setting for both emulations; it outlives a switch between them.
    const bool on = !DecoderFor(Emulation::Prestel).Reveal();
    DecoderFor(Emulation::Prestel).SetReveal(on);
    DecoderFor(Emulation::Vt100).SetReveal(on);
    notify.ShowStatus(on ? "Rivela attivo" : "Rivela disattivo");
    // The page is drawn again from its model; nothing else is touched.
    if (ActiveDecoder().HasConcealment()) Invalidate();
}

QImage TTY::PagePicture() const {
    const QImage& screen = dc_.Image();
    const double ratio = screen.devicePixelRatio();
    const EmulationTraits& t = Traits(g.emulation);
    const QRectF area(0, g.screenTop, t.columns * g.cellWidth, t.rows * g.cellHeight);
    const QRect pixels = QRectF(area.topLeft() * ratio, area.size() * ratio).toAlignedRect();
    QImage picture = screen.copy(pixels.intersected(screen.rect()));
    picture.setDevicePixelRatio(1);
    return picture;
}

void TTY::SavePagePicture() {
    const PictureResult r = zuduze::SavePagePicture(PagePicture(), files_.Path(".mem"));
    if (!r.ok && g.debugMode > 0) DebugTrace(r.detail);
    notify.ShowStatus(r.message);
}

std::string TTY::BesideMemo(const std::string& ext) const {
    std::string path = files_.Path(".mem");
    path.erase(path.size() - 4);
    return path + ext;
}

void TTY::ToggleRecording() {
    Recorder& rec = conn.recorder;
    rec.path = BesideMemo(".cap");
    rec.onFailure = [this](const std::string& reason) {
        if (g.debugMode > 0) DebugTrace(reason);
        notify.ShowStatus(kRecordingFailedStatus);
    };
    rec.SetOn(!rec.On());
    notify.ShowStatus(rec.On() ? kRecordingOnStatus : kRecordingOffStatus);
}

}  // namespace zuduze
