// Device context over a backing image: cell records with a dirty set, drawn
// from a directly indexed glyph cache when flushed.
#include "screen/image_dc.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zuduze {

namespace {
// Keeps the compiler from seeing a copy loop in the loop around it: GCC turns
// such a loop back into a memmove call, which is the cost this copy avoids.
#if defined(__GNUC__)
#define ZZ_OPAQUE_INDEX(i) __asm__("" : "+r"(i))
#else
#define ZZ_OPAQUE_INDEX(i) (void)0
#endif

inline void CopyRow(uint32_t* __restrict dst, const uint32_t* __restrict src, int pixels) {
    // Rows are a few dozen bytes: 16-byte moves inline beat a library call per row.
#if defined(__SSE2__)
    if (pixels >= 4) {
        int i = 0;
        for (; i + 4 <= pixels; i += 4) {
            ZZ_OPAQUE_INDEX(i);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
        }
        // The last, partly overlapping move ends the row without a loop over the rest.
        if (i < pixels)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + pixels - 4),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + pixels - 4)));
        return;
    }
#endif
    for (int i = 0; i < pixels; ++i) {
        ZZ_OPAQUE_INDEX(i);
        dst[i] = src[i];
    }
}

// Cell records for a run of bytes: the byte in the low bits, the glyph set above.
inline void StoreRecords(uint32_t* dst, const char* text, int n, uint32_t set) {
    int i = 0;
#if defined(__SSE2__)
    // Sixteen at a time: whole rows of text are rewritten after every scroll.
    const __m128i zero = _mm_setzero_si128(), bits = _mm_set1_epi32(static_cast<int>(set));
    for (; i + 16 <= n; i += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const __m128i lo = _mm_unpacklo_epi8(b, zero), hi = _mm_unpackhi_epi8(b, zero);
        auto* d = reinterpret_cast<__m128i*>(dst + i);
        _mm_storeu_si128(d, _mm_or_si128(_mm_unpacklo_epi16(lo, zero), bits));
        _mm_storeu_si128(d + 1, _mm_or_si128(_mm_unpackhi_epi16(lo, zero), bits));
        _mm_storeu_si128(d + 2, _mm_or_si128(_mm_unpacklo_epi16(hi, zero), bits));
        _mm_storeu_si128(d + 3, _mm_or_si128(_mm_unpackhi_epi16(hi, zero), bits));
    }
#endif
    for (; i < n; ++i) dst[i] = set | static_cast<unsigned char>(text[i]);
}

inline void InvertRow(uint32_t* __restrict dst, const uint32_t* __restrict src, int pixels) {
    for (int i = 0; i < pixels; ++i) dst[i] = src[i] ^ 0x00FFFFFFu;
}

inline void FillRow(uint32_t* dst, uint32_t colour, int pixels) { std::fill(dst, dst + pixels, colour); }
}  // namespace

ImageDc::ImageDc() {
    setOf_.assign(kMaxColours * kMaxColours * kStyles, -1);
    image_ = QImage(1, 1, QImage::Format_RGB32);
    image_.fill(0xFF000000);
    Regrid();
}

void ImageDc::SetDeferred(bool on) {
    Flush();
    deferred_ = on;
}

void ImageDc::SetPixels(bool on) {
    Flush();
    pixels_ = on;
    Regrid();
}

void ImageDc::SetDevicePixelRatio(double ratio) {
    const int s = std::max(1, static_cast<int>(std::lround(ratio)));
    if (s == scale_) return;
    scale_ = s;
    ResetGlyphs();
    // The image itself follows with the next Resize; until then it only keeps its size.
    image_ = QImage(width_ * scale_, height_ * scale_, QImage::Format_RGB32);
    image_.setDevicePixelRatio(scale_);
    image_.fill(0xFF000000);
    Regrid();
    Dirty(QRect(0, 0, width_, height_));
}

void ImageDc::Resize(int width, int height, QRgb colour) {
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    if (image_.width() != width_ * scale_ || image_.height() != height_ * scale_) {
        image_ = QImage(width_ * scale_, height_ * scale_, QImage::Format_RGB32);
        image_.setDevicePixelRatio(scale_);
    }
    image_.fill(0xFF000000 | colour);
    // Whatever was pending is under the clear.
    Regrid();
    Dirty(QRect(0, 0, width_, height_));
}

const QImage& ImageDc::Image() const {
    const_cast<ImageDc*>(this)->Flush();
    return image_;
}

QImage& ImageDc::Image() {
    Flush();
    std::fill(cells_.begin(), cells_.end(), kRaw);
    std::fill(drawn_.begin(), drawn_.end(), kRaw);
    return image_;
}

void ImageDc::SetCellFont(const QFont& font, int cellWidth, int cellHeight, int gridTop) {
    cellWidth = std::max(cellWidth, 1);
    cellHeight = std::max(cellHeight, 1);
    gridTop = std::max(gridTop, 0);
    // Each layout sets the font again; the glyph cache survives when nothing changed.
    const bool sameFace = font == font_ && cellWidth == cellWidth_ && cellHeight == cellHeight_ && raw_.isValid();
    if (sameFace && gridTop == gridTop_) return;
    DrawPending();
    gridTop_ = gridTop;
    if (!sameFace) {
        font_ = font;
        cellWidth_ = cellWidth;
        cellHeight_ = cellHeight;
        raw_ = QRawFont::fromFont(font);
        ResetGlyphs();
        for (int b = 0; b < 256; ++b) {
            // By glyph index: the text layout would drop U+00AD (a mosaic here).
            const QChar ch(static_cast<char16_t>(b));
            QList<quint32> idx = raw_.isValid() ? raw_.glyphIndexesForString(QString(ch)) : QList<quint32>();
            glyphs_[b] = idx.isEmpty() ? 0 : idx.first();
        }
        if (raw_.isValid()) {
            // The font's "M" box maps onto the integer cell, so mosaics tile without seams.
            QList<quint32> m = raw_.glyphIndexesForString(QStringLiteral("M"));
            QList<QPointF> adv = raw_.advancesForGlyphIndexes(m);
            const double advance = adv.isEmpty() || adv.first().x() <= 0 ? cellWidth_ : adv.first().x();
            const double height = raw_.ascent() + raw_.descent();
            scaleX_ = cellWidth_ / advance;
            scaleY_ = height > 0 ? cellHeight_ / height : 1;
            ascent_ = raw_.ascent();
        }
    }
    Regrid();
}

void ImageDc::SetFontStyle(bool bold, bool underline) {
    if (bold == bold_ && underline == underline_) return;
    bold_ = bold;
    underline_ = underline;
    currentSet_ = -1;
}

void ImageDc::SetTextColor(QRgb colour) {
    colour &= 0xFFFFFF;
    if (colour == fg_) return;
    fg_ = colour;
    fgIndex_ = -1;
    currentSet_ = -1;
}

void ImageDc::SetBkColor(QRgb colour) {
    colour &= 0xFFFFFF;
    if (colour == bg_) return;
    bg_ = colour;
    bgIndex_ = -1;
    currentSet_ = -1;
}

void ImageDc::ResetGlyphs() {
    setMemo_.fill(SetMemo{});
    sets_.clear();
    std::fill(setOf_.begin(), setOf_.end(), -1);
    glyphPool_.clear();
    transparent_.clear();
    currentSet_ = -1;
}

int ImageDc::ColourIndex(QRgb colour) {
    for (size_t i = 0; i < colours_.size(); ++i)
        if (colours_[i] == colour) return static_cast<int>(i);
    if (colours_.size() >= kMaxColours) {
        // More colours than the table holds: start afresh, the image keeps what it shows.
        DrawPending();
        ResetGlyphs();
        colours_.clear();
        fgIndex_ = bgIndex_ = -1;
        std::fill(cells_.begin(), cells_.end(), kRaw);
        std::fill(drawn_.begin(), drawn_.end(), kRaw);
    }
    colours_.push_back(colour);
    return static_cast<int>(colours_.size() - 1);
}

int ImageDc::SetFor(QRgb fg, QRgb bg, int style) {
    int fi = ColourIndex(fg);
    int bi = ColourIndex(bg);
    // The table may have started afresh under the second look-up.
    if (static_cast<size_t>(fi) >= colours_.size() || colours_[fi] != fg) fi = ColourIndex(fg);
    int16_t& slot = setOf_[(fi * kMaxColours + bi) * kStyles + style];
    if (slot < 0) {
        slot = static_cast<int16_t>(sets_.size());
        GlyphSet s;
        s.fg = fg;
        s.bg = bg;
        s.style = style;
        sets_.push_back(s);
    }
    return slot;
}

int ImageDc::CurrentSet() {
    if (currentSet_ >= 0) return currentSet_;
    // Decoders switch among a few pens: most look-ups end in the memo.
    const int style = (bold_ ? 1 : 0) | (underline_ ? 2 : 0);
    SetMemo& m = setMemo_[(fg_ * 7 ^ bg_ * 13 ^ static_cast<QRgb>(style)) & 15];
    if (m.style != style || m.fg != fg_ || m.bg != bg_) m = SetMemo{fg_, bg_, style, SetFor(fg_, bg_, style)};
    currentSet_ = m.set;
    return currentSet_;
}

QImage ImageDc::RenderCell(unsigned char byte, QRgb fg, QRgb bg, int style, bool opaque) const {
    const int s = scale_;
    QImage cell(cellWidth_ * s, cellHeight_ * s, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    cell.fill(opaque ? (0xFF000000 | bg) : 0);
    if (!raw_.isValid()) return cell;
    // The outline is filled at device pixels, so dense screens get sharp glyphs.
    QPainterPath path = raw_.pathForGlyph(glyphs_[byte]);
    QPainter p(&cell);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.scale(scaleX_ * s, scaleY_ * s);
    p.translate(0, ascent_);
    const QColor colour(QRgb(0xFF000000 | fg));
    p.fillPath(path, colour);
    if (style & 1) {
        // No bold face: widen the strokes by drawing the outline once more, shifted.
        p.translate(1.0 / scaleX_, 0);
        p.fillPath(path, colour);
    }
    p.resetTransform();
    if (style & 2) {
        const int y = std::min(cellHeight_ - 1, static_cast<int>(ascent_ * scaleY_ + 1));
        p.fillRect(0, y * s, cellWidth_ * s, s, colour);
    }
    return cell;
}

const uint32_t* ImageDc::Glyph(int set, unsigned char byte) {
    GlyphSet& gs = sets_[set];
    if (const uint32_t* g = gs.glyph[byte]) return g;
    if (glyphPool_.size() >= kMaxGlyphs) {
        // Bounded memory: the glyphs are rendered again as they come back; the sets stay.
        for (GlyphSet& s : sets_) s.glyph.fill(nullptr);
        glyphPool_.clear();
    }
    const QImage cell = RenderCell(byte, gs.fg, gs.bg, gs.style, true);
    const int w = cell.width(), h = cell.height();
    auto pixels = std::make_unique<uint32_t[]>(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        std::memcpy(pixels.get() + static_cast<size_t>(y) * w, cell.constScanLine(y), static_cast<size_t>(w) * 4);
    gs.glyph[byte] = pixels.get();
    glyphPool_.push_back(std::move(pixels));
    return gs.glyph[byte];
}

void ImageDc::Regrid() {
    cols_ = (width_ + cellWidth_ - 1) / cellWidth_;
    rows_ = height_ > gridTop_ ? (height_ - gridTop_ + cellHeight_ - 1) / cellHeight_ : 0;
    const size_t n = static_cast<size_t>(cols_) * rows_;
    cells_.assign(n, kRaw);
    drawn_.assign(n, kRaw);
    dirty_.assign(static_cast<size_t>(rows_), Span{});
    dirtyTop_ = rows_;
    dirtyBottom_ = -1;
    colAt_.assign(static_cast<size_t>(width_), -1);
    for (int c = 0; c < cols_; ++c) colAt_[static_cast<size_t>(c) * cellWidth_] = static_cast<int16_t>(c);
    rowAt_.assign(static_cast<size_t>(height_), -1);
    for (int r = 0; r < rows_; ++r) rowAt_[static_cast<size_t>(gridTop_ + r * cellHeight_)] = static_cast<int16_t>(r);
}

void ImageDc::SignalPending() {
    pendingSignalled_ = true;
    if (onPending) onPending();
}

QRect ImageDc::Device(const QRect& r) const {
    return QRect(r.x() * scale_, r.y() * scale_, r.width() * scale_, r.height() * scale_);
}

void ImageDc::DrawRecord(int col, int row, uint32_t record) {
    const int s = scale_;
    const int cw = cellWidth_ * s, ch = cellHeight_ * s;
    const int dx = col * cw, dy = (gridTop_ + row * cellHeight_) * s;
    const int w = std::min(cw, image_.width() - dx), h = std::min(ch, image_.height() - dy);
    if (w <= 0 || h <= 0) return;
    const qsizetype stride = image_.bytesPerLine() / 4;
    auto* dst = reinterpret_cast<uint32_t*>(image_.bits()) + dy * stride + dx;
    const GlyphSet& gs = sets_[record >> 16];
    if (record & kSolid) {
        const uint32_t colour = (0xFF000000u | gs.bg) ^ ((record & kInverted) ? 0x00FFFFFFu : 0);
        for (int y = 0; y < h; ++y, dst += stride) FillRow(dst, colour, w);
        return;
    }
    const uint32_t* src = Glyph(static_cast<int>(record >> 16), static_cast<unsigned char>(record));
    if (record & kInverted) {
        for (int y = 0; y < h; ++y, dst += stride, src += cw) InvertRow(dst, src, w);
    } else {
        for (int y = 0; y < h; ++y, dst += stride, src += cw) CopyRow(dst, src, w);
    }
}

void ImageDc::Flush() {
    DrawPending();
    pendingSignalled_ = false;
    const QRect area = pendingArea_.intersected(QRect(0, 0, width_, height_));
    pendingArea_ = QRect();
    if (onDirty && !area.isEmpty()) onDirty(area);
}

void ImageDc::DrawPending() {
    if (dirtyBottom_ < dirtyTop_) return;
    int left = cols_, right = -1, top = rows_, bottom = -1;
    for (int r = dirtyTop_; r <= dirtyBottom_; ++r) {
        Span& span = dirty_[r];
        if (span.last < span.first) continue;
        const size_t base = static_cast<size_t>(r) * cols_;
        for (int c = span.first; c <= span.last; ++c) {
            const uint32_t rec = cells_[base + c];
            if (rec == drawn_[base + c]) continue;
            drawn_[base + c] = rec;
            if (rec & kRaw) continue;
            if (pixels_) DrawRecord(c, r, rec);
            left = std::min(left, c);
            right = std::max(right, c);
            top = std::min(top, r);
            bottom = std::max(bottom, r);
        }
        span = Span{};
    }
    dirtyTop_ = rows_;
    dirtyBottom_ = -1;
    if (right >= left && pixels_)
        pendingArea_ = pendingArea_.united(QRect(left * cellWidth_, gridTop_ + top * cellHeight_,
                                                 (right - left + 1) * cellWidth_, (bottom - top + 1) * cellHeight_));
}

void ImageDc::ForgetDrawn() {
    for (size_t i = 0; i < drawn_.size(); ++i)
        if (!(cells_[i] & kRaw)) drawn_[i] = kRaw;
}

ImageDc::CellView ImageDc::CellAt(int col, int row) const {
    CellView v;
    if (col < 0 || row < 0 || col >= cols_ || row >= rows_) return v;
    const uint32_t rec = cells_[static_cast<size_t>(row) * cols_ + col];
    if (rec & kRaw) return v;
    const GlyphSet& gs = sets_[rec >> 16];
    v.known = true;
    v.solid = rec & kSolid;
    v.inverted = rec & kInverted;
    v.byte = static_cast<unsigned char>(rec);
    v.text = gs.fg;
    v.back = gs.bg;
    v.bold = gs.style & 1;
    v.underline = gs.style & 2;
    return v;
}

void ImageDc::MarkRaw(const QRect& r) {
    if (r.isEmpty() || rows_ == 0) return;
    const int c0 = r.left() / cellWidth_, c1 = std::min(cols_ - 1, r.right() / cellWidth_);
    if (r.bottom() < gridTop_) return;
    const int r0 = std::max(0, (r.top() - gridTop_) / cellHeight_);
    const int r1 = std::min(rows_ - 1, (r.bottom() - gridTop_) / cellHeight_);
    for (int row = r0; row <= r1; ++row)
        for (int c = c0; c <= c1; ++c) {
            const size_t i = static_cast<size_t>(row) * cols_ + c;
            cells_[i] = drawn_[i] = kRaw;
        }
}

void ImageDc::DrawDirect(const QRect& logical, const std::function<void(const QRect&)>& draw) {
    const QRect r = logical.intersected(QRect(0, 0, width_, height_));
    if (r.isEmpty()) return;
    // What is pending lies under this drawing: it goes first.
    DrawPending();
    if (pixels_) draw(r);
    MarkRaw(r);
    if (pixels_) Dirty(r);
}

void ImageDc::TextOut(int x, int y, const char* text, int length) {
    if (length <= 0 || !text) return;
    const int row = RowAt(y), col = ColumnAt(x);
    if (deferred_ && row >= 0 && col >= 0 && bkMode_ == OPAQUE) {
        const uint32_t set = static_cast<uint32_t>(CurrentSet()) << 16;
        const int n = std::min(length, cols_ - col);  // cells past the grid are off the image
        StoreRecords(cells_.data() + static_cast<size_t>(row) * cols_ + col, text, n, set);
        Touch(row, col, col + n - 1);
        return;
    }
    const QRect area(x, y, length * cellWidth_, cellHeight_);
    auto draw = [&](const QRect&) {
        if (bkMode_ != OPAQUE) {
            QPainter p(&image_);
            for (int i = 0; i < length; ++i) {
                const unsigned char b = static_cast<unsigned char>(text[i]);
                const uint64_t key = uint64_t(b) | uint64_t(fg_) << 8 | uint64_t(bold_) << 32 | uint64_t(underline_) << 33;
                auto it = transparent_.find(key);
                if (it == transparent_.end()) {
                    QImage glyph = RenderCell(b, fg_, 0, (bold_ ? 1 : 0) | (underline_ ? 2 : 0), false);
                    glyph.setDevicePixelRatio(scale_);
                    it = transparent_.emplace(key, std::move(glyph)).first;
                }
                p.drawImage(QPoint(x + i * cellWidth_, y), it->second);
            }
            return;
        }
        // Opaque cells are copied row by row: a painter per call costs more than the copy.
        const int set = CurrentSet();
        const int s = scale_, cw = cellWidth_ * s, ch = cellHeight_ * s;
        const QRect bounds(0, 0, image_.width(), image_.height());
        const qsizetype stride = image_.bytesPerLine() / 4;
        auto* base = reinterpret_cast<uint32_t*>(image_.bits());
        for (int i = 0; i < length; ++i) {
            const QRect target = QRect((x + i * cellWidth_) * s, y * s, cw, ch).intersected(bounds);
            if (target.isEmpty()) continue;
            const uint32_t* src = Glyph(set, static_cast<unsigned char>(text[i]));
            src += (target.y() - y * s) * cw + (target.x() - (x + i * cellWidth_) * s);
            uint32_t* dst = base + target.y() * stride + target.x();
            for (int r = 0; r < target.height(); ++r, src += cw, dst += stride) CopyRow(dst, src, target.width());
        }
    };
    if (deferred_) {
        DrawDirect(area, draw);
    } else if (pixels_) {
        draw(area);
        Dirty(area.intersected(QRect(0, 0, width_, height_)));
    }
}

void ImageDc::CellsOut(int x, int y, int cellWidth, int col, int row, const char* text, int length) {
    // The caller's cells are trusted only where they are the grid's: one multiply each way.
    if (deferred_ && bkMode_ == OPAQUE && length > 0 && cellWidth == cellWidth_ && col >= 0 &&
        static_cast<unsigned>(row) < static_cast<unsigned>(rows_) && x == col * cellWidth_ &&
        y == gridTop_ + row * cellHeight_) {
        const int n = std::min(length, cols_ - col);  // cells past the grid are off the image
        if (n <= 0) return;
        StoreRecords(cells_.data() + static_cast<size_t>(row) * cols_ + col, text, n,
                     static_cast<uint32_t>(CurrentSet()) << 16);
        Touch(row, col, col + n - 1);
        return;
    }
    Gdi::CellsOut(x, y, cellWidth, col, row, text, length);
}

void ImageDc::PatBlt(int x, int y, int width, int height, uint32_t rop) {
    if (rop != DSTINVERT) return;
    auto invert = [this](const QRect& logical) {
        const QRect r = Device(logical);
        for (int row = r.top(); row <= r.bottom(); ++row) {
            auto* line = reinterpret_cast<QRgb*>(image_.scanLine(row));
            for (int col = r.left(); col <= r.right(); ++col) line[col] ^= 0x00FFFFFF;
        }
    };
    const int row = RowAt(y), col = ColumnAt(x);
    if (deferred_ && row >= 0 && col >= 0 && width > 0 && height > 0 && width % cellWidth_ == 0 &&
        height % cellHeight_ == 0) {
        const int c1 = std::min(cols_, col + width / cellWidth_), r1 = std::min(rows_, row + height / cellHeight_);
        for (int r = row; r < r1; ++r) {
            for (int c = col; c < c1; ++c) {
                uint32_t& rec = cells_[static_cast<size_t>(r) * cols_ + c];
                if (rec & kRaw) {
                    // Pixels drawn some other way are inverted where they are.
                    const QRect cell = QRect(c * cellWidth_, gridTop_ + r * cellHeight_, cellWidth_, cellHeight_)
                                           .intersected(QRect(0, 0, width_, height_));
                    if (pixels_) {
                        invert(cell);
                        Dirty(cell);
                    }
                } else {
                    rec ^= kInverted;
                }
            }
            Touch(r, col, c1 - 1);
        }
        return;
    }
    const QRect area(x, y, width, height);
    if (deferred_) {
        DrawDirect(area, invert);
    } else if (pixels_) {
        const QRect r = area.intersected(QRect(0, 0, width_, height_));
        invert(r);
        Dirty(r);
    }
}

void ImageDc::FillRect(int x, int y, int width, int height) {
    auto fill = [this](const QRect& logical) {
        const QRect r = Device(logical);
        const uint32_t colour = 0xFF000000u | bg_;
        for (int row = r.top(); row <= r.bottom(); ++row)
            FillRow(reinterpret_cast<uint32_t*>(image_.scanLine(row)) + r.left(), colour, r.width());
    };
    const int row = RowAt(y), col = ColumnAt(x);
    if (deferred_ && row >= 0 && col >= 0 && width > 0 && height > 0 && width % cellWidth_ == 0 &&
        height % cellHeight_ == 0) {
        const uint32_t rec = kSolid | static_cast<uint32_t>(SetFor(bg_, bg_, 0)) << 16;
        const int c1 = std::min(cols_, col + width / cellWidth_), r1 = std::min(rows_, row + height / cellHeight_);
        for (int r = row; r < r1; ++r) {
            std::fill_n(cells_.data() + static_cast<size_t>(r) * cols_ + col, c1 - col, rec);
            Touch(r, col, c1 - 1);
        }
        return;
    }
    const QRect area(x, y, width, height);
    if (deferred_) {
        DrawDirect(area, fill);
    } else if (pixels_) {
        const QRect r = area.intersected(QRect(0, 0, width_, height_));
        if (r.isEmpty()) return;
        fill(r);
        Dirty(r);
    }
}

void ImageDc::Dirty(const QRect& r) {
    if (r.isEmpty()) return;
    if (!deferred_) {
        if (onDirty) onDirty(r);
        return;
    }
    // Drawn now, reported with the next flush: the window still gets one update.
    pendingArea_ = pendingArea_.united(r);
    if (!pendingSignalled_) {
        pendingSignalled_ = true;
        if (onPending) onPending();
    }
}

}  // namespace zuduze
