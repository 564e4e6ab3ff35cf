// Drivers for the two decoders: into the cell model (fast, with the page
// rules checked after every call) and into a real image (the glyph path).
#include <QImage>
#include <algorithm>
#include <memory>
#include <utility>

#include "cept/cept.h"
#include "core/state.h"
#include "fuzz/cell_dc.h"
#include "fuzz/drivers.h"
#include "screen/image_dc.h"
#include "vt100/vt100.h"

namespace zuduze::fuzz {

namespace {

class CellHost : public DecoderHost {
public:
    explicit CellHost(int columns) : dc(g, columns) {}
    Globals g;
    CellDc dc;
    bool minimized = false;
    bool timer1 = false;
    std::string error;

    Globals& G() override { return g; }
    Gdi& Dc() override {
        if (minimized && error.empty()) error = "drawing while minimised";
        return dc;
    }
    bool IsMinimized() const override { return minimized; }
    void Beep() override {}
    void SetScreen() override {}
    void SetTimer1(bool on) override { timer1 = on; }
    bool Timer1Enabled() const override { return timer1; }
    std::string Error() const { return error.empty() ? dc.error : error; }
};

// After every call: the drawing and the state.
std::string CheckCeptState(const Cept& cept, const CellHost& host) {
    if (!host.Error().empty()) return host.Error();
    const CeptState& s = cept.State();
    if (s.row < 1 || s.row > 24 || s.col < 1 || s.col > 40) return "cursor outside the page";
    if (s.fg < 0 || s.fg > 15 || s.bg < 0 || s.bg > 15) return "state colour outside the palette";
    if (s.escPending != 0 && s.escPending != 1) return "escPending";
    if (cept.CursorPhase() != 0 && cept.CursorPhase() != 1) return "cursor phase";
    const bool wantTimer = (s.modeFlags & CursorVisible) || s.flashCount != 0;
    if (host.timer1 != wantTimer) return "Timer1";
    return {};
}

// At the end: every row and cell of the page model.
std::string CheckCeptPage(const Cept& cept) {
    if (cept.Row(0).usedLength || cept.Row(0).doubleHeight || cept.Row(0).newBackgrounds || cept.Row(0).flashes)
        return "row 0 written";
    for (int r = 0; r <= 24; ++r) {
        if (cept.Row(r).usedLength < 0 || cept.Row(r).usedLength > 40) return "usedLength";
        for (int c = 1; c <= 40; ++c) {
            const CeptCell& cell = cept.Cell(r, c);
            if (cell.code < 0 || cell.code > 0xFF || (cell.code > 0 && cell.code < 0x20)) return "cell code";
            if (cell.fgPlus1 < 0 || cell.fgPlus1 > 16 || cell.bgPlus1 < 0 || cell.bgPlus1 > 16) return "cell colour";
        }
    }
    return {};
}

}  // namespace

// One settings byte, then records of (operation byte, length byte, block).
std::string RunCeptCells(const uint8_t* data, size_t size) {
    if (size == 0) return {};
    CellHost host(Cept::kCols);
    host.dc.textOnly = true;
    const uint8_t settings = data[0];
    host.g.backgroundIndex = settings & 1 ? 7 : 0;
    host.g.intensityOffset = settings & 2 ? 8 : 0;
    host.g.foregroundIndex = static_cast<int16_t>(7 + host.g.intensityOffset);
    if (host.g.backgroundIndex != 0) host.g.foregroundIndex = 15;
    host.g.soundOn = settings & 4 ? 1 : 0;
    Cept cept(host);
    cept.CeptReset();
    size_t i = 1;
    while (i < size) {
        const uint8_t op = data[i++];
        const size_t length = i < size ? data[i++] : 0;
        std::string block(reinterpret_cast<const char*>(data + i), std::min(length, size - i));
        i += block.size();
        if (op & 0x08) host.minimized = !host.minimized;
        int16_t mode = 0;
        switch (op & 7) {
            case 4: mode = 1; break;
            case 5: mode = 4; break;
            case 6: mode = 8; block.clear(); break;
            case 7: mode = 8; block = "memo"; break;
            default: break;
        }
        if ((op & 7) == 6 && (op & 0x10)) {
            cept.CeptRepaint();
        } else if ((op & 7) == 3 && (op & 0x10)) {
            cept.CeptWelcome(static_cast<int16_t>(op >> 7));
        } else {
            cept.CeptWrite(mode, block);
        }
        if ((op & 7) == 7 && block.size() != 960) return "memo is not 960 characters";
        std::string error = CheckCeptState(cept, host);
        if (!error.empty()) return error;
    }
    return CheckCeptPage(cept);
}

namespace {

std::string CheckVtState(const Vt100& vt) {
    if (vt.Row() < 0 || vt.Row() >= Vt100::kRows || vt.Col() < 0 || vt.Col() > Vt100::kColumns)
        return "cursor outside the screen";
    if (vt.EscapeBuffer().size() > 17) return "escape buffer past 17 bytes";
    return {};
}

std::string CheckVtText(const Vt100& vt) {
    for (int r = 0; r < Vt100::kRows; ++r)
        for (char c : vt.TextRow(r))
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7F)
                return "unshown byte in the text";
    return {};
}

// First byte: connection state, background, mode-1 and minimised blocks; second: block size.
struct VtInput {
    uint8_t flags = 0;
    size_t blockSize = 1;
};

void PrepareVtHost(CellHost& h, uint8_t flags) {
    h.g.STprg = static_cast<int16_t>(flags % 6);
    h.g.backgroundIndex = flags & 8 ? 7 : 0;
    h.g.foregroundIndex = flags & 8 ? 0 : 7;
    h.dc.Clear(PaletteRgb(h.g.backgroundIndex));
}

}  // namespace

// Flags bit 64: the same stream also goes to a decoder that repaints at
// every scroll instead of once at the end of the call, and after every call
// each cell must look alike in both. (A repaint of the model cannot stand in
// for the reference: a cell keeps one attribute, the drawing had them all.)
std::string RunVt100Cells(const uint8_t* data, size_t size) {
    if (size < 2) return {};
    const uint8_t flags = data[0];
    const size_t blockSize = 1 + data[1] % 97;
    const bool reference = flags & 64;
    CellHost a(Vt100::kColumns), b(Vt100::kColumns);
    for (CellHost* h : {&a, &b}) PrepareVtHost(*h, flags);
    Vt100 held(a), stepwise(b);
    stepwise.SetStepwiseDrawing(true);
    held.VtReset();
    if (reference) stepwise.VtReset();
    int block = 0;
    for (size_t at = 2; at < size; at += blockSize, ++block) {
        std::string text(reinterpret_cast<const char*>(data) + at, std::min(blockSize, size - at));
        int16_t mode = (flags & 16) && block % 3 == 1 ? 1 : 0;
        const bool minimized = (flags & 32) && block % 4 == 2;
        a.minimized = b.minimized = minimized;
        if (reference) {
            std::string copy = text;
            int16_t modeCopy = mode;
            stepwise.VtWrite(modeCopy, copy);
        }
        held.VtWrite(mode, text);
        if (!a.Error().empty()) return a.Error();
        if (!b.Error().empty()) return "stepwise: " + b.Error();
        if (std::string e = CheckVtState(held); !e.empty()) return e;
        if (reference && !minimized && mode == 0 && !a.dc.SameLook(b.dc))
            return "held and stepwise drawing differ at " + a.dc.FirstDifference(b.dc);
    }
    if (std::string e = CheckVtText(held); !e.empty()) return e;
    int16_t page = 8;
    std::string text = "memo";
    held.VtWrite(page, text);
    if (text.size() != 1920) return "page text is not 1920 characters";
    return {};
}

namespace {

// Cells of 2 x 2 pixels: every drawing path still runs (glyphs, colours,
// double sizes, the cursor), on a quarter of the pixels of 4 x 4. Which
// character a cell holds is the cell targets' check, not this one's.
constexpr int kCell = 2, kTop = 3;

QFont& DrawingFont() {
    static QFont font;
    return font;
}

class ImageHost : public DecoderHost {
public:
    // The grid starts at the screen's top, as in the window: cells off the
    // grid would all be drawn one by one, never through the cell records.
    ImageHost() { dc.SetCellFont(DrawingFont(), kCell, kCell, kTop); }
    // A fresh program for the next input; the glyph cache is kept for speed.
    void Restart(int columns) {
        g = Globals();
        g.cellWidth = g.cellHeight = kCell;
        g.screenTop = kTop;
        minimized = false;
        dc.SetBkMode(OPAQUE);
        dc.SetFontStyle(false, false);
        dc.Resize(columns * kCell, kTop + 24 * kCell, 0);
    }
    Globals g;
    ImageDc dc;
    bool minimized = false;
    bool timer1 = false;
    Globals& G() override { return g; }
    Gdi& Dc() override { return dc; }
    bool IsMinimized() const override { return minimized; }
    void Beep() override {}
    void SetScreen() override {}
    void SetTimer1(bool on) override { timer1 = on; }
    bool Timer1Enabled() const override { return timer1; }
};

}  // namespace

void SetDrawingFont(const QFont& font) {
    DrawingFont() = font;
    DrawingFont().setPixelSize(kCell * 2);
}

// First byte: bit 7 chooses CEPT, the rest as for the VT100 cells; second:
// block size. The VT100 keeps the held-versus-stepwise rule on the pixels.
std::string RunDrawing(const uint8_t* data, size_t size) {
    if (size < 2) return {};
    const uint8_t flags = data[0];
    const size_t blockSize = 1 + data[1] % 97;
    // Never destroyed: their glyph caches serve the next input.
    static ImageHost& a = *new ImageHost;
    static ImageHost& b = *new ImageHost;
    if (flags & 0x80) {
        a.Restart(Cept::kCols);
        a.g.backgroundIndex = flags & 1 ? 7 : 0;
        a.g.intensityOffset = flags & 2 ? 8 : 0;
        Cept cept(a);
        cept.CeptReset();
        int block = 0;
        for (size_t at = 2; at < size; at += blockSize, ++block) {
            std::string text(reinterpret_cast<const char*>(data) + at, std::min(blockSize, size - at));
            int16_t mode = (flags & 16) && block % 3 == 1 ? 4 : 0;
            a.minimized = (flags & 32) && block % 4 == 2;
            cept.CeptWrite(mode, text);
        }
        a.minimized = false;
        cept.CeptRepaint();
        (void)std::as_const(a.dc).Image();  // the pending cells drawn
        return {};
    }
    a.Restart(Vt100::kColumns);
    b.Restart(Vt100::kColumns);
    Vt100 held(a), stepwise(b);
    stepwise.SetStepwiseDrawing(true);
    for (ImageHost* h : {&a, &b}) {
        h->g.STprg = static_cast<int16_t>(flags % 6);
        h->g.backgroundIndex = flags & 8 ? 7 : 0;
        h->g.foregroundIndex = flags & 8 ? 0 : 7;
    }
    held.VtReset();
    stepwise.VtReset();
    int block = 0;
    for (size_t at = 2; at < size; at += blockSize, ++block) {
        std::string text(reinterpret_cast<const char*>(data) + at, std::min(blockSize, size - at));
        std::string copy = text;
        int16_t mode = (flags & 16) && block % 3 == 1 ? 1 : 0;
        int16_t modeCopy = mode;
        const bool minimized = (flags & 32) && block % 4 == 2;
        a.minimized = b.minimized = minimized;
        held.VtWrite(mode, text);
        stepwise.VtWrite(modeCopy, copy);
        // Compared (which flushes both) every eighth block and after the last, as a
        // window repaints now and then: a flush and a compare per block took
        // half the time. The const view keeps the cell records, as a paint does.
        const bool last = at + blockSize >= size;
        if (!minimized && mode == 0 && (block % 8 == 7 || last) &&
            std::as_const(a.dc).Image() != std::as_const(b.dc).Image())
            return "held and stepwise images differ";
    }
    return {};
}

}  // namespace zuduze::fuzz
