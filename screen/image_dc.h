// Device context over a backing image: glyphs are taken from the terminal
// font by glyph index, scaled onto the integer cell and cached per colour pair.
// Drawing on whole cells only updates a grid of cell records; Flush puts the
// cells that changed on the image at once and reports one area.
#pragma once

#include <QFont>
#include <QImage>
#include <QRawFont>
#include <QRect>
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "screen/gdi.h"

namespace zuduze {

class ImageDc : public Gdi {
public:
    ImageDc();

    // The backing image: resized (cleared to colour) when the layout changes. Sizes
    // are logical pixels; the image holds Scale() device pixels for each.
    void Resize(int width, int height, QRgb colour);
    // Device pixels per logical pixel (a whole number; 1 unless the screen is dense).
    void SetDevicePixelRatio(double ratio);
    int Scale() const { return scale_; }
    // The image as drawn so far (what is pending is put on it first).
    const QImage& Image() const;
    // The same for a caller that may draw into it: cells are no longer taken as known.
    QImage& Image();
    // The image as last flushed, for the window's paint (which must not flush: the
    // update a flush asks for would bring the next paint at once).
    const QImage& Flushed() const { return image_; }

    // The face and the cell every byte is drawn into; cells are aligned to gridTop.
    void SetCellFont(const QFont& font, int cellWidth, int cellHeight, int gridTop = 0);
    int CellWidth() const { return cellWidth_; }
    int CellHeight() const { return cellHeight_; }

    // Eager drawing puts every call on the image at once (the reference for the deferred way).
    void SetDeferred(bool on);
    // Without pixels only the cell records are kept: nothing is rendered or copied.
    void SetPixels(bool on);
    // Puts the cells changed since the last flush on the image; one onDirty for their area.
    void Flush();
    // Makes the next flush draw every cell written again, whether it changed or not.
    void ForgetDrawn();

    // Called with every area drawn, so the window can copy it out.
    std::function<void(const QRect&)> onDirty;
    // Called when a cell changes after a flush: the window schedules the next one.
    std::function<void()> onPending;

    // A cell record of the grid (column and row from the grid's origin).
    struct CellView {
        bool known = false;  // false: drawn some other way, only the pixels tell
        bool solid = false;  // a fill in back
        bool inverted = false;
        unsigned char byte = 0;
        QRgb text = 0, back = 0;
        bool bold = false, underline = false;
    };
    CellView CellAt(int col, int row) const;
    int GridColumns() const { return cols_; }
    int GridRows() const { return rows_; }

    void TextOut(int x, int y, const char* text, int length) override;
    void CellsOut(int x, int y, int cellWidth, int col, int row, const char* text, int length) override;
    void SetTextColor(QRgb colour) override;
    void SetBkColor(QRgb colour) override;
    void SetBkMode(int mode) override { bkMode_ = mode; }
    void PatBlt(int x, int y, int width, int height, uint32_t rop) override;
    void FillRect(int x, int y, int width, int height) override;
    void SetFontStyle(bool bold, bool underline) override;
    QRgb TextColor() const override { return fg_; }
    QRgb BkColor() const override { return bg_; }

    // Glyph index of a byte in the current face (0 when the face has none).
    quint32 GlyphFor(unsigned char byte) const { return glyphs_[byte]; }

private:
    // Record: byte in bits 0-7, flags in 8-15, glyph set in 16-31.
    static constexpr uint32_t kInverted = 1u << 8;
    static constexpr uint32_t kSolid = 2u << 8;
    static constexpr uint32_t kRaw = 4u << 8;  // the pixels are not those of a record
    static constexpr int kMaxColours = 64;
    static constexpr int kStyles = 4;  // bold, underline
    static constexpr size_t kMaxGlyphs = 4096;

    // Glyphs of one colour pair and style, rendered when first used.
    struct GlyphSet {
        QRgb fg = 0, bg = 0;
        int style = 0;
        std::array<const uint32_t*, 256> glyph{};
    };

    const uint32_t* Glyph(int set, unsigned char byte);
    QImage RenderCell(unsigned char byte, QRgb fg, QRgb bg, int style, bool opaque) const;
    int ColourIndex(QRgb colour);
    int SetFor(QRgb fg, QRgb bg, int style);
    int CurrentSet();
    void ResetGlyphs();
    void Regrid();
    void Forget(uint32_t record);
    // The grid cell of a logical point, or -1 when the point is not a cell's corner.
    int ColumnAt(int x) const { return x >= 0 && x < static_cast<int>(colAt_.size()) ? colAt_[x] : -1; }
    int RowAt(int y) const { return y >= 0 && y < static_cast<int>(rowAt_.size()) ? rowAt_[y] : -1; }
    void Touch(int row, int first, int last) {
        Span& s = dirty_[row];
        s.first = static_cast<int16_t>(std::min<int>(s.first, first));
        s.last = static_cast<int16_t>(std::max<int>(s.last, last));
        dirtyTop_ = std::min(dirtyTop_, row);
        dirtyBottom_ = std::max(dirtyBottom_, row);
        if (!pendingSignalled_) SignalPending();
    }
    void SignalPending();
    void DrawRecord(int col, int row, uint32_t record);
    void DrawDirect(const QRect& logical, const std::function<void(const QRect&)>& draw);
    void MarkRaw(const QRect& logical);
    QRect Device(const QRect& logical) const;
    void Dirty(const QRect& logical);
    void DrawPending();  // the cells, their area kept for the next report

    QImage image_;
    int width_ = 1, height_ = 1;  // logical
    int scale_ = 1;
    bool deferred_ = true;
    bool pixels_ = true;

    QFont font_;
    QRawFont raw_;
    quint32 glyphs_[256] = {};
    int cellWidth_ = 8, cellHeight_ = 16, gridTop_ = 0;
    double scaleX_ = 1, scaleY_ = 1, ascent_ = 12;
    QRgb fg_ = 0, bg_ = 0;
    int bkMode_ = OPAQUE;
    bool bold_ = false, underline_ = false;

    // Colours by first use; glyph sets by (fg index, bg index, style), -1 when none yet.
    std::vector<QRgb> colours_;
    int fgIndex_ = -1, bgIndex_ = -1;
    int currentSet_ = -1;
    // The last glyph sets looked up, by a hash of their colours and style.
    struct SetMemo {
        QRgb fg = 0, bg = 0;
        int style = -1, set = -1;
    };
    std::array<SetMemo, 16> setMemo_{};
    std::vector<int16_t> setOf_;
    std::vector<GlyphSet> sets_;
    std::vector<std::unique_ptr<uint32_t[]>> glyphPool_;
    // Rare transparent text keeps the old painter path, with its own cache.
    std::unordered_map<uint64_t, QImage> transparent_;

    // The grid: what each cell should show, and what the image shows.
    int cols_ = 0, rows_ = 0;
    std::vector<uint32_t> cells_, drawn_;
    std::vector<int16_t> colAt_, rowAt_;
    struct Span {
        int16_t first = INT16_MAX, last = -1;  // empty: any cell widens it by min and max alone
    };
    std::vector<Span> dirty_;
    int dirtyTop_ = 0, dirtyBottom_ = -1;
    bool pendingSignalled_ = false;
    QRect pendingArea_;  // drawn directly since the last flush
};

}  // namespace zuduze
