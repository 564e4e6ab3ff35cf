// Device context over a backing image: glyphs are taken from the terminal
// font by glyph index, scaled onto the integer cell and cached per colour pair.
#pragma once

#include <QFont>
#include <QImage>
#include <QRawFont>
#include <QRect>
#include <array>
#include <functional>
#include <unordered_map>

#include "screen/gdi.h"

namespace zuduze {

class ImageDc : public Gdi {
public:
    ImageDc();

    // The backing image: resized (cleared to colour) when the layout changes.
    void Resize(int width, int height, QRgb colour);
    QImage& Image() { return image_; }
    const QImage& Image() const { return image_; }

    // The face and the cell every byte is drawn into.
    void SetCellFont(const QFont& font, int cellWidth, int cellHeight);
    int CellWidth() const { return cellWidth_; }
    int CellHeight() const { return cellHeight_; }

    // Puts what is pending on the image (nothing is pending while drawing eagerly).
    void Flush() {}
    // Makes the next flush draw every cell again.
    void ForgetDrawn() {}

    // Called with every area drawn, so the window can copy it out.
    std::function<void(const QRect&)> onDirty;

    void TextOut(int x, int y, const char* text, int length) override;
    void SetTextColor(QRgb colour) override { fg_ = colour & 0xFFFFFF; }
    void SetBkColor(QRgb colour) override { bg_ = colour & 0xFFFFFF; }
    void SetBkMode(int mode) override { bkMode_ = mode; }
    void PatBlt(int x, int y, int width, int height, uint32_t rop) override;
    void FillRect(int x, int y, int width, int height) override;
    void SetFontStyle(bool bold, bool underline) override;
    QRgb TextColor() const override { return fg_; }
    QRgb BkColor() const override { return bg_; }

    // Glyph index of a byte in the current face (0 when the face has none).
    quint32 GlyphFor(unsigned char byte) const { return glyphs_[byte]; }

private:
    const QImage& Cell(unsigned char byte);
    QImage RenderCell(unsigned char byte, QRgb fg, QRgb bg, bool opaque) const;
    void Dirty(const QRect& r);

    QImage image_;
    QFont font_;
    QRawFont raw_;
    quint32 glyphs_[256] = {};
    int cellWidth_ = 8, cellHeight_ = 16;
    double scaleX_ = 1, scaleY_ = 1, ascent_ = 12;
    QRgb fg_ = 0, bg_ = 0;
    int bkMode_ = OPAQUE;
    bool bold_ = false, underline_ = false;
    std::unordered_map<uint64_t, QImage> cache_;  // nodes stay put, so slots may point into it
    struct FastSlot {
        uint64_t key = 0;
        const QImage* image = nullptr;
    };
    std::array<FastSlot, 256> fast_{};
};

}  // namespace zuduze
