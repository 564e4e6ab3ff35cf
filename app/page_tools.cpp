// Beyond the board's own features: revealing concealed text, double height
// over two rows, the page picture, the page as .tti and edit.tf link, and
// recording what the board sends, for the window's hot keys.
#include <QClipboard>
#include <QGuiApplication>
#include <cstdio>

#include "app/inet.h"
#include "app/render.h"
#include "cept/cept.h"
#include "screen/decoder.h"
#include "store/edittf_link.h"
#include "store/page_picture.h"
#include "store/tti_file.h"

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

void TTY::ToggleDoubleHeight() {
    const bool on = !DecoderFor(Emulation::Prestel).DoubleHeight();
    DecoderFor(Emulation::Prestel).SetDoubleHeight(on);
    notify.ShowStatus(on ? kDoubleHeightOnStatus : kDoubleHeightOffStatus);
    settings.SetInt(kDoubleHeightKey, on ? 1 : 0);
    // Kept at once: the choice outlives a run that ends without Exit.
    const StoreResult saved = settings.Save();
    if (!saved.ok) ShowMessage(saved.message);
    if (ActiveDecoder().Kind() == Emulation::Prestel) Invalidate();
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
    // The page as the board left it: nothing received may still wait in the queue.
    conn.FinishDecoderQueue();
    // Flashing text is taken in its visible phase: one tick early brings it
    // (phase 0 may also be a new page's first, visible, phase: the tick keeps it so).
    if (g.emulation == Emulation::Prestel && cept.State().flashCount != 0 && cept.State().flashPhase == 0) {
        int16_t mode = decoder_mode::kTick;
        std::string none;
        cept.CeptWrite(mode, none);
    }
    FlushNow();
    const QImage picture = PagePicture();
    const PictureResult r = zuduze::SavePagePicture(picture, files_.Path(".mem"));
    if (!r.ok && g.debugMode > 0) DebugTrace(r.detail);
    notify.ShowStatus(r.ok ? r.message + ": " + r.path.substr(r.path.rfind('/') + 1) : r.message);
}

void TTY::ExportPage() {
    // The page as the board left it, and in the emulation it left.
    conn.FinishDecoderQueue();
    if (g.emulation != Emulation::Prestel) {
        notify.ShowStatus(kPageExportNotPrestelStatus);
        return;
    }
    const PageCells page = PageOfCept(cept);
    const MemoTime now = LocalMemoTime();
    char when[32];
    std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d:%02d", now.year, now.month, now.day, now.hour,
                  now.minute, now.second);
    const PictureResult r = SaveBesideMemo(WriteTti(page, std::string("zuduze ") + when), files_.Path(".mem"),
                                           ".tti", "della pagina", [now] { return now; });
    if (!r.ok) {
        if (g.debugMode > 0) DebugTrace(r.detail);
        notify.ShowStatus(kPageExportFailedStatus);
        return;
    }
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(QString::fromLatin1(EdittfLink(page)));
    notify.ShowStatus(kPageExportedStatus);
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
        // The line keeps the failure and its cause until recording is asked for again.
        const std::string text = std::string(kRecordingFailedStatus) + " (" + conn.recorder.failure + ")";
        notify.ShowStatus(text);
        if (!replay.Active()) notify.SetRestingStatus(text);
    };
    rec.SetOn(!rec.On());
    notify.ShowStatus(rec.On() ? kRecordingOnStatus : kRecordingOffStatus);
    // A replay's page indicator stays what the line says.
    if (!replay.Active()) notify.SetRestingStatus(rec.On() ? kRecordingOnStatus : "");
}

}  // namespace zuduze
