// The off-screen renderer: a decoder host over a bare backing image.
#include "app/render.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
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
#include "store/config.h"
#include "store/edittf_link.h"
#include "store/frame_source.h"
#include "store/store_io.h"
#include "store/tti_file.h"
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

// The screen colours: the user's saved ones, else a black background. The
// file is only read: a damaged one is corrected as the window would do at
// start, but neither repaired nor removed.
void ScreenColours(Globals& g, const RenderRequest& request) {
    g.backgroundIndex = 0;
    g.intensityOffset = 0;
    if (!request.configPath.empty()) {
        const StoreRead r = ReadStoreFile(request.configPath, kConfigLineLimit, "di configurazione");
        std::string line = r.bytes;
        line.resize(std::min(line.find_first_of("\r\n"), line.size()));
        if (r.result.ok && !r.missing && line.size() >= 2) {
            Globals saved;
            saved.nextgraf = line.size() > 4 ? line.substr(4) : std::string();
            ParseScreenConfig(saved);
            g.backgroundIndex = saved.backgroundIndex == 0 ? 0 : 7;
            g.intensityOffset = saved.intensityOffset == 0 ? 0 : 8;
        }
    }
    if (request.background >= 0) g.backgroundIndex = static_cast<int16_t>(request.background);
}

}  // namespace

PageCells PageOfCept(const Cept& cept) {
    PageCells page;
    for (int r = 1; r <= Cept::kRows; ++r)
        for (int c = 1; c <= Cept::kCols; ++c) {
            const int code = cept.Cell(r, c).code;
            uint8_t cell = 0x20;
            if (code >= 0x80) {
                const int letter = AttributeLetter(code);
                // A code with no place among the attributes draws as one that does nothing.
                cell = static_cast<uint8_t>(letter >= 0x40 && letter <= 0x5F ? letter - 0x40 : 0x0E);
            } else if (code >= 0x20) {
                cell = static_cast<uint8_t>(code);
            }
            page.rows[static_cast<size_t>(r - 1)][static_cast<size_t>(c - 1)] = cell;
        }
    return page;
}

RenderResult RenderFrame(const RenderRequest& request) {
    RenderResult r;
    const FrameSource source = LoadFrameSource(request.file, request.vt100);
    if (source.status != 0) {
        r.status = source.status;
        r.message = source.message;
        return r;
    }
    const ReplayFrames& frames = source.frames;
    const int count = static_cast<int>(frames.Count());
    if (request.frame < 1 || request.frame > count) {
        r.status = 2;
        r.message = request.file + ": pagina " + std::to_string(request.frame) + " inesistente (" +
                    std::to_string(count) + (count == 1 ? " pagina)" : " pagine)");
        return r;
    }
    // Glyphs come in whole pixels: a size between two is refused, never rounded unsaid.
    if (std::fabs(RealisedFontSize(request.size) - request.size) > 0.001f) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const double dpi = screen && screen->logicalDotsPerInchY() > 0 ? screen->logicalDotsPerInchY() : 96.0;
        const double px = request.size * dpi / 72.0;
        auto points = [dpi](double pixels) { return QString::number(pixels * 72.0 / dpi).toStdString(); };
        r.status = 2;
        r.message = "--size " + QString::number(request.size).toStdString() +
                    ": dimensione non disponibile, le piu' vicine sono " + points(std::floor(px)) + " e " +
                    points(std::ceil(px));
        return r;
    }
    const size_t index = static_cast<size_t>(request.frame - 1);

    RenderHost host;
    Globals& g = host.g;
    std::string face = kFaceName;
    g.fontFileBase = request.fontDir + "/TAV_CEPT";
    FontInstaller fonts(g);
    fonts.CheckFont(face, [](const std::string&) {});  // without the face the picture still comes, plainer
    g.emulation = frames.EmulationOf(index);
    ScreenColours(g, request);
    DefaultForeground(g);
    const QFont font = TerminalFont(QString::fromStdString(face), request.size);
    const QSize cell = CellOfM(font);
    g.cellWidth = static_cast<int16_t>(cell.width());
    g.cellHeight = static_cast<int16_t>(cell.height());
    g.screenTop = 0;
    const EmulationTraits& t = Traits(g.emulation);
    host.dc.SetCellFont(font, g.cellWidth, g.cellHeight);
    host.dc.Resize(t.columns * g.cellWidth, t.rows * g.cellHeight, PaletteRgb(g.backgroundIndex));

    std::string text = FrameStream(frames.Text(index), g.emulation);
    int16_t mode = decoder_mode::kDraw;
    const std::unique_ptr<Decoder> decoder = NewDecoder(g.emulation, host);
    decoder->SetReveal(request.reveal);
    decoder->SetDoubleHeight(request.doubleHeight);
    decoder->Write(mode, text);
    if (g.emulation == Emulation::Prestel) {
        r.prestel = true;
        r.page = PageOfCept(static_cast<const Cept&>(*decoder));
    }
    if (!g.fontFileBase.empty()) fonts.RemoveFont(g.fontFileBase);
    r.image = host.dc.Image().copy();
    return r;
}

ExportResult ExportRenderedPage(const RenderResult& rendered, const std::string& file, int frame,
                                const std::string& tti, bool link) {
    ExportResult e;
    if (tti.empty() && !link) return e;
    if (!rendered.prestel) {
        e.status = 2;
        e.message = file + ": la pagina " + std::to_string(frame) + " non e' una pagina Prestel";
        return e;
    }
    if (!tti.empty()) {
        const StoreResult w = ReplaceFileContent(tti, WriteTti(rendered.page, "zuduze"), "della pagina");
        if (!w.ok) {
            e.status = 1;
            e.message = w.message;
            return e;
        }
    }
    if (link) e.link = EdittfLink(rendered.page);
    return e;
}

RenderResult RenderFrameToPng(const RenderRequest& request, const std::string& png) {
    RenderResult r = RenderFrame(request);
    if (r.status != 0 || png.empty()) return r;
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
