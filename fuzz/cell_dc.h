// A device context without pixels: it keeps, for each of the 24 x 80 cells,
// the byte, colours, style and inversion last drawn there, and notes the
// first call that falls outside the cells or off their grid.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "screen/gdi.h"

namespace zuduze {
struct Globals;
}

namespace zuduze::fuzz {

// How one cell looks. A blank without underline looks the same in any text
// colour and weight, so it is kept in one form however it was drawn.
struct CellRecord {
    QRgb fg = 0, bg = 0;
    unsigned char byte = 0;
    bool bold = false, underline = false, inverted = false;
    static CellRecord Of(unsigned char byte, QRgb fg, QRgb bg, bool bold, bool underline) {
        if (byte == ' ' && !underline) return {bg, bg, ' ', false, false, false};
        return {fg, bg, byte, bold, underline, false};
    }
    bool operator==(const CellRecord&) const = default;
};

class CellDc : public Gdi {
public:
    static constexpr int kRows = 24, kMaxColumns = 80;
    using Grid = std::array<std::array<CellRecord, kMaxColumns>, kRows>;

    // g gives the cell size and the top of row 1; columns is 40 or 80.
    CellDc(const Globals& g, int columns) : g_(g), columns_(columns) {}

    // Fills and inversions are faults for a decoder that only writes text.
    bool textOnly = false;
    std::string error;
    Grid cells{};

    // A fresh screen: every cell blank in the window's colour.
    void Clear(QRgb background);
    // Whether both show the same; the first cell that differs as "row,col".
    bool SameLook(const CellDc& other) const;
    std::string FirstDifference(const CellDc& other) const;

    void TextOut(int x, int y, const char* text, int length) override;
    void SetTextColor(QRgb c) override { fg_ = c & 0xFFFFFF; }
    void SetBkColor(QRgb c) override { bg_ = c & 0xFFFFFF; }
    void SetBkMode(int mode) override { bkMode_ = mode; }
    void PatBlt(int x, int y, int width, int height, uint32_t rop) override;
    void FillRect(int x, int y, int width, int height) override;
    void SetFontStyle(bool bold, bool underline) override;
    QRgb TextColor() const override { return fg_; }
    QRgb BkColor() const override { return bg_; }

private:
    // Cell column and row of a rectangle's corner, or false (with error set).
    bool Place(const char* what, int x, int y, int width, int height, int* col, int* row);
    void Fail(const std::string& e) {
        if (error.empty()) error = e;
    }

    const Globals& g_;
    int columns_;
    QRgb fg_ = 0, bg_ = 0;
    int bkMode_ = OPAQUE;
    bool bold_ = false, underline_ = false;
};

}  // namespace zuduze::fuzz
