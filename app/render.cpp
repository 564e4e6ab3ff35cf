// The off-screen renderer: a decoder host over a bare backing image.
#include "app/render.h"

#include <QBuffer>
#include <QFile>
#include <memory>

#include "cept/cept.h"
#include "core/state.h"
#include "font/font_install.h"
#include "screen/canvas.h"
#include "screen/cell_font.h"
#include "screen/decoder_host.h"
#include "screen/image_dc.h"
#include "screen/screen_config.h"
#include "store/capture.h"
#include "store/store_io.h"
#include "vt100/vt100.h"

namespace zuduze {

namespace {

// A decoder of its own for one picture, outside any window.
std::unique_ptr<Decoder> NewDecoder(Emulation e, DecoderHost& host) {
    if (e == Emulation::Prestel) return std::make_unique<Cept>(host);
    return std::make_unique<Vt100>(host);
}

class RenderHost : public DecoderHost {
public:
    Globals& G() override { return g; }
    Gdi& Dc() override { return dc; }
    bool IsMinimized() const override { return false; }
    void Beep() override {}
    void SetScreen() override {}  // the image is laid out once, before decoding
    void SetTimer1(bool) override {}
    bool Timer1Enabled() const override { return false; }

    Globals g;
    ImageDc dc;
};

}  // namespace

RenderResult RenderFrame(const RenderRequest& request) {
    RenderResult r;
    QFile in(QString::fromLocal8Bit(request.file));
    if (!in.open(QIODevice::ReadOnly)) {
        r.status = 1;
        r.message = "impossibile leggere " + request.file + ": " + in.errorString().toStdString();
        return r;
    }
    const QByteArray bytes = in.readAll();
    const ReplayFrames frames = LoadReplayFrames(bytes.toStdString(), request.vt100);
    const int count = static_cast<int>(frames.frames.size());
    if (request.frame < 1 || request.frame > count) {
        r.status = 2;
        r.message = request.file + ": pagina " + std::to_string(request.frame) + " inesistente (" +
                    std::to_string(count) + " pagine)";
        return r;
    }

    RenderHost host;
    Globals& g = host.g;
    std::string face = kFaceName;
    g.fontFileBase = request.fontDir + "/TAV_CEPT";
    FontInstaller fonts(g);
    fonts.CheckFont(face, [](const std::string&) {});  // without the face the picture still comes, plainer
    g.emulation = frames.emulation;
    // The colours of a fresh configuration: grey background, normal intensity.
    g.backgroundIndex = 7;
    g.intensityOffset = 0;
    DefaultForeground(g);
    const QFont font = TerminalFont(QString::fromStdString(face), RealisedFontSize(request.size));
    const QSize cell = CellOfM(font);
    g.cellWidth = static_cast<int16_t>(cell.width());
    g.cellHeight = static_cast<int16_t>(cell.height());
    g.screenTop = 0;
    const EmulationTraits& t = Traits(g.emulation);
    host.dc.SetCellFont(font, g.cellWidth, g.cellHeight);
    host.dc.Resize(t.columns * g.cellWidth, t.rows * g.cellHeight, PaletteRgb(g.backgroundIndex));

    std::string text = FrameStream(frames.frames[static_cast<size_t>(request.frame - 1)], g.emulation);
    int16_t mode = decoder_mode::kDraw;
    const std::unique_ptr<Decoder> decoder = NewDecoder(g.emulation, host);
    decoder->SetReveal(request.reveal);
    decoder->Write(mode, text);
    if (!g.fontFileBase.empty()) fonts.RemoveFont(g.fontFileBase);
    r.image = host.dc.Image().copy();
    return r;
}

RenderResult RenderFrameToPng(const RenderRequest& request, const std::string& png) {
    RenderResult r = RenderFrame(request);
    if (r.status != 0) return r;
    // Encoded first and written through a temporary file: QImage::save reports
    // success on a full disk and leaves an empty file behind.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!r.image.save(&buffer, "PNG")) {
        r.status = 1;
        r.message = "impossibile codificare l'immagine per " + png;
        return r;
    }
    // A picture for scripts and documents: readable as the user's umask says.
    const StoreResult w = ReplaceFileContent(png, bytes.toStdString(), "dell'immagine", NewFileMode::Umask);
    if (!w.ok) {
        r.status = 1;
        r.message = w.message;
    }
    return r;
}

}  // namespace zuduze
