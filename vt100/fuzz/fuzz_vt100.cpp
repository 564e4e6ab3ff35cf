// libFuzzer target for VtWrite: any bytes, in any blocks, must keep every drawing
// inside the 24 x 80 cells, and the held scroll repaint must give the stepwise image.
// Run: LSAN_OPTIONS=suppressions=vt100/fuzz/lsan.supp fuzz_vt100 -dict=vt100/fuzz/vt100.dict CORPUS
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/state.h"
#include "screen/image_dc.h"
#include "vt100/vt100.h"

namespace {

using zuduze::Vt100;

constexpr int kCell = 4, kTop = 3;
constexpr int kWidth = Vt100::kColumns * kCell, kBottom = kTop + Vt100::kRows * kCell;

void Check(bool ok) {
    if (!ok) std::abort();
}

bool Shown(char c) { return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) <= 0x7F; }

// Passes drawing on to an image and stops the run at the first call outside the cells.
class CheckedDc : public zuduze::ImageDc {
public:
    void TextOut(int x, int y, const char* text, int length) override {
        Check(length > 0 && x >= 0 && x % kCell == 0 && x + length * kCell <= kWidth);
        Check(y >= kTop && (y - kTop) % kCell == 0 && y + kCell <= kBottom);
        for (int i = 0; i < length; ++i) Check(Shown(text[i]));
        ImageDc::TextOut(x, y, text, length);
    }
    void FillRect(int x, int y, int w, int h) override {
        Check(x >= 0 && y >= kTop && w > 0 && h > 0 && x + w <= kWidth && y + h <= kBottom);
        Check(x % kCell == 0 && w % kCell == 0 && (y - kTop) % kCell == 0 && h % kCell == 0);
        ImageDc::FillRect(x, y, w, h);
    }
    void PatBlt(int x, int y, int w, int h, uint32_t rop) override {
        Check(rop == zuduze::DSTINVERT && w == kCell && h == kCell && x >= 0 && x + w <= kWidth && y >= kTop &&
              y + h <= kBottom);
        ImageDc::PatBlt(x, y, w, h, rop);
    }
};

// The terminal font, so that text colour and underline reach the pixels too.
QFont& CellFont() {
    static QFont font;
    return font;
}

class Host : public zuduze::DecoderHost {
public:
    Host() { dc.SetCellFont(CellFont(), kCell, kCell); }
    // A fresh program for the next input; the glyph cache is kept for speed.
    void Restart() {
        g = zuduze::Globals();
        g.cellWidth = g.cellHeight = kCell;
        g.screenTop = kTop;
        minimized = false;
        dc.SetBkMode(zuduze::OPAQUE);
        dc.SetFontStyle(false, false);
        dc.Resize(kWidth, kBottom, 0);
    }
    zuduze::Globals g;
    CheckedDc dc;
    bool minimized = false;
    zuduze::Globals& G() override { return g; }
    zuduze::Gdi& Dc() override { return dc; }
    bool IsMinimized() const override { return minimized; }
    void Beep() override {}
    void SetScreen() override {}
    void SetTimer1(bool) override {}
    bool Timer1Enabled() const override { return false; }
};

void CheckState(const Vt100& vt) {
    Check(vt.Row() >= 0 && vt.Row() < Vt100::kRows && vt.Col() >= 0 && vt.Col() <= Vt100::kColumns);
    Check(vt.EscapeBuffer().size() <= 17);
    for (int r = 0; r < Vt100::kRows; ++r)
        for (char c : vt.TextRow(r)) Check(Shown(c));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: the font cache must outlive every exit handler.
    static auto* app = new QGuiApplication(*argc, *argv);
    (void)app;
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(ZZ_SOURCE_DIR "/resources/TAV_CEPT.TTF"));
    if (id >= 0) CellFont() = QFont(QFontDatabase::applicationFontFamilies(id).value(0));
    CellFont().setPixelSize(kCell * 2);
    return 0;
}

// First byte: connection state, background, mode-1 and minimised blocks; second: block size.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t flags = data[0];
    const size_t blockSize = 1 + data[1] % 97;
    // Never destroyed, like the application.
    static Host& a = *new Host;
    static Host& b = *new Host;
    a.Restart();
    b.Restart();
    Vt100 held(a), stepwise(b);
    stepwise.SetStepwiseDrawing(true);
    for (Host* h : {&a, &b}) {
        h->g.STprg = static_cast<int16_t>(flags % 6);
        h->g.backgroundIndex = flags & 8 ? 7 : 0;
        h->g.foregroundIndex = flags & 8 ? 0 : 7;
    }
    held.VtReset();
    stepwise.VtReset();
    int block = 0;
    for (size_t at = 2; at < size; at += blockSize, ++block) {
        std::string text(reinterpret_cast<const char*>(data) + at, std::min(blockSize, size - at));
        int16_t mode = (flags & 16) && block % 3 == 1 ? 1 : 0;
        const bool minimized = (flags & 32) && block % 4 == 2;
        a.minimized = b.minimized = minimized;
        std::string copy = text;
        held.VtWrite(mode, text);
        stepwise.VtWrite(mode, copy);
        CheckState(held);
        if (!minimized && mode == 0) Check(a.dc.Image() == b.dc.Image());
    }
    int16_t page = 8;
    std::string text = "memo";
    held.VtWrite(page, text);
    Check(text.size() == 1920);
    return 0;
}
