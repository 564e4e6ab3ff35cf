// The drawing seam the decoders use: a device context with the few calls of
// the old GDI (TextOut, colours, background mode, PatBlt, fill), and the palette.
#pragma once

#include <QRgb>
#include <cstdint>

namespace zuduze {

constexpr int OPAQUE = 2;
constexpr int TRANSPARENT = 1;
constexpr uint32_t DSTINVERT = 0x00550009;

// The fixed 16-colour palette; decoders keep indexes and convert here.
QRgb PaletteRgb(int index);

class Gdi {
public:
    virtual ~Gdi() = default;
    // Draws length bytes from the cell at (x, y), one cell per byte, in the current colours.
    virtual void TextOut(int x, int y, const char* text, int length) = 0;
    // Cells from (x, y) on, cellWidth apart, which the caller knows as grid column
    // col and row row (counted from the top of its cells): a context that keeps
    // cell records writes them there without working the cells out again.
    virtual void CellsOut(int x, int y, int cellWidth, int col, int row, const char* text, int length) {
        (void)col;
        (void)row;
        for (int i = 0; i < length; ++i) TextOut(x + i * cellWidth, y, text + i, 1);
    }
    virtual void SetTextColor(QRgb colour) = 0;
    virtual void SetBkColor(QRgb colour) = 0;
    virtual void SetBkMode(int mode) = 0;
    // Only DSTINVERT is supported: inverts the rectangle.
    virtual void PatBlt(int x, int y, int width, int height, uint32_t rop) = 0;
    // Paints the rectangle in the current background colour.
    virtual void FillRect(int x, int y, int width, int height) = 0;
    // Bold and underline of the window's font (VT100 attributes).
    virtual void SetFontStyle(bool bold, bool underline) = 0;

    virtual QRgb TextColor() const = 0;
    virtual QRgb BkColor() const = 0;
};

}  // namespace zuduze
