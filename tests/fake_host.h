// Test fixture pieces: a decoder host over a real backing image, and a device
// context that records every call before passing it on.
#pragma once

#include <QFont>
#include <QFontDatabase>
#include <string>
#include <vector>

#include "core/state.h"
#include "screen/decoder_host.h"
#include "screen/image_dc.h"

namespace zuduze::test {

// Loads the terminal font from the source tree once; returns its family ("" if absent).
QString TerminalFamily();

struct DcCall {
    std::string op;    // "TextOut", "SetTextColor", "SetBkColor", "SetBkMode", "PatBlt", "FillRect", "SetFontStyle"
    int x = 0, y = 0, w = 0, h = 0;
    std::string text;  // TextOut bytes
    QRgb colour = 0;   // colour calls; also the colours in effect for TextOut/FillRect (fg in colour, bg in bk)
    QRgb bk = 0;
};

class RecordingDc : public Gdi {
public:
    explicit RecordingDc(Gdi& inner) : inner_(inner) {}
    std::vector<DcCall> calls;
    int Count(const std::string& op) const;
    void Clear() { calls.clear(); }

    void TextOut(int x, int y, const char* text, int length) override;
    void SetTextColor(QRgb c) override;
    void SetBkColor(QRgb c) override;
    void SetBkMode(int mode) override;
    void PatBlt(int x, int y, int w, int h, uint32_t rop) override;
    void FillRect(int x, int y, int w, int h) override;
    void SetFontStyle(bool bold, bool underline) override;
    void SetCellPart(int part) override { inner_.SetCellPart(part); }
    QRgb TextColor() const override { return inner_.TextColor(); }
    QRgb BkColor() const override { return inner_.BkColor(); }

private:
    Gdi& inner_;
};

// A host with a 40.5 x 24 cell image (or 80 x 24), 8 x 16 cells, screenTop 20.
class FakeHost : public DecoderHost {
public:
    explicit FakeHost(int columns = 41);
    Globals g;
    ImageDc image;
    RecordingDc rec{image};
    bool minimized = false;
    bool timer1 = false;
    int beeps = 0;
    int setscreens = 0;

    Globals& G() override { return g; }
    Gdi& Dc() override { return rec; }
    bool IsMinimized() const override { return minimized; }
    void Beep() override { ++beeps; }
    void SetScreen() override { ++setscreens; }
    void SetTimer1(bool on) override { timer1 = on; }
    bool Timer1Enabled() const override { return timer1; }

    // Colour of the pixel at the centre of cell (row 0-based, col 0-based).
    QRgb CellCentre(int row, int col) const;
};

}  // namespace zuduze::test
