// Device context over a backing image, with a lazily filled cell cache.
#include "screen/image_dc.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cstring>

namespace zuduze {

namespace {
inline void CopyRow(uchar* __restrict dst, const uchar* __restrict src, size_t bytes) {
    size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
        uint64_t v;
        std::memcpy(&v, src + i, 8);
        std::memcpy(dst + i, &v, 8);
    }
    if (i < bytes) std::memcpy(dst + i, src + i, 4);
}
}  // namespace

ImageDc::ImageDc() { image_ = QImage(1, 1, QImage::Format_RGB32); }

void ImageDc::Resize(int width, int height, QRgb colour) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (image_.width() != width || image_.height() != height)
        image_ = QImage(width, height, QImage::Format_RGB32);
    image_.fill(0xFF000000 | colour);
    Dirty(image_.rect());
}

void ImageDc::SetCellFont(const QFont& font, int cellWidth, int cellHeight) {
    cellWidth = std::max(cellWidth, 1);
    cellHeight = std::max(cellHeight, 1);
    // Each layout sets the font again; the glyph cache survives when nothing changed.
    if (font == font_ && cellWidth == cellWidth_ && cellHeight == cellHeight_ && raw_.isValid()) return;
    font_ = font;
    cellWidth_ = cellWidth;
    cellHeight_ = cellHeight;
    raw_ = QRawFont::fromFont(font);
    cache_.clear();
    fast_.fill({});
    for (int b = 0; b < 256; ++b) {
        // By glyph index: the text layout would drop U+00AD (a mosaic here).
        const QChar ch(static_cast<char16_t>(b));
        QList<quint32> idx = raw_.isValid() ? raw_.glyphIndexesForString(QString(ch)) : QList<quint32>();
        glyphs_[b] = idx.isEmpty() ? 0 : idx.first();
    }
    if (!raw_.isValid()) return;
    // The font's "M" box maps onto the integer cell, so mosaics tile without seams.
    QList<quint32> m = raw_.glyphIndexesForString(QStringLiteral("M"));
    QList<QPointF> adv = raw_.advancesForGlyphIndexes(m);
    const double advance = adv.isEmpty() || adv.first().x() <= 0 ? cellWidth_ : adv.first().x();
    const double height = raw_.ascent() + raw_.descent();
    scaleX_ = cellWidth_ / advance;
    scaleY_ = height > 0 ? cellHeight_ / height : 1;
    ascent_ = raw_.ascent();
}

void ImageDc::SetFontStyle(bool bold, bool underline) {
    bold_ = bold;
    underline_ = underline;
}

QImage ImageDc::RenderCell(unsigned char byte, QRgb fg, QRgb bg, bool opaque) const {
    QImage cell(cellWidth_, cellHeight_, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    cell.fill(opaque ? (0xFF000000 | bg) : 0);
    if (!raw_.isValid()) return cell;
    QPainterPath path = raw_.pathForGlyph(glyphs_[byte]);
    QPainter p(&cell);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.scale(scaleX_, scaleY_);
    p.translate(0, ascent_);
    const QColor colour(QRgb(0xFF000000 | fg));
    p.fillPath(path, colour);
    if (bold_) {
        // No bold face: widen the strokes by drawing the outline once more, shifted.
        p.translate(1.0 / scaleX_, 0);
        p.fillPath(path, colour);
    }
    p.resetTransform();
    if (underline_) {
        const int y = std::min(cellHeight_ - 1, static_cast<int>(ascent_ * scaleY_ + 1));
        p.fillRect(0, y, cellWidth_, 1, colour);
    }
    return cell;
}

const QImage& ImageDc::Cell(unsigned char byte) {
    const bool opaque = bkMode_ == OPAQUE;
    const uint64_t key = uint64_t(byte) | uint64_t(fg_ & 0xFFFFFF) << 8 | uint64_t(opaque ? bg_ & 0xFFFFFF : 0) << 32 |
                         uint64_t(bold_) << 56 | uint64_t(underline_) << 57 | uint64_t(opaque) << 58;
    // Most cells repeat the colours of the one before: a slot per byte saves the hash lookup.
    FastSlot& slot = fast_[byte];
    if (slot.image && slot.key == key) return *slot.image;
    auto it = cache_.find(key);
    if (it == cache_.end()) it = cache_.emplace(key, RenderCell(byte, fg_, bg_, opaque)).first;
    slot = {key, &it->second};
    return it->second;
}

void ImageDc::TextOut(int x, int y, const char* text, int length) {
    if (length <= 0 || !text) return;
    if (bkMode_ != OPAQUE) {
        QPainter p(&image_);
        for (int i = 0; i < length; ++i)
            p.drawImage(x + i * cellWidth_, y, Cell(static_cast<unsigned char>(text[i])));
    } else {
        // Opaque cells are copied row by row: a painter per call costs more than the copy.
        const QRect bounds = image_.rect();
        uchar* base = image_.bits();
        const qsizetype stride = image_.bytesPerLine();
        for (int i = 0; i < length; ++i) {
            const QImage& cell = Cell(static_cast<unsigned char>(text[i]));
            const QRect target = QRect(x + i * cellWidth_, y, cellWidth_, cellHeight_).intersected(bounds);
            if (target.isEmpty()) continue;
            const int sx = target.x() - (x + i * cellWidth_), sy = target.y() - y;
            const size_t bytes = static_cast<size_t>(target.width()) * 4;
            const qsizetype cellStride = cell.bytesPerLine();
            const uchar* src = cell.constBits() + sy * cellStride + sx * 4;
            uchar* dst = base + target.y() * stride + target.x() * 4;
            // Rows are a few dozen bytes: an inline copy beats a library call per row.
            for (int row = 0; row < target.height(); ++row, src += cellStride, dst += stride)
                CopyRow(dst, src, bytes);
        }
    }
    Dirty(QRect(x, y, length * cellWidth_, cellHeight_));
}

void ImageDc::PatBlt(int x, int y, int width, int height, uint32_t rop) {
    if (rop != DSTINVERT) return;
    const QRect r = QRect(x, y, width, height).intersected(image_.rect());
    for (int row = r.top(); row <= r.bottom(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(image_.scanLine(row));
        for (int col = r.left(); col <= r.right(); ++col) line[col] ^= 0x00FFFFFF;
    }
    Dirty(r);
}

void ImageDc::FillRect(int x, int y, int width, int height) {
    const QRect r = QRect(x, y, width, height).intersected(image_.rect());
    if (r.isEmpty()) return;
    QPainter p(&image_);
    p.fillRect(r, QColor(QRgb(0xFF000000 | bg_)));
    Dirty(r);
}

void ImageDc::Dirty(const QRect& r) {
    if (onDirty && !r.isEmpty()) onDirty(r);
}

}  // namespace zuduze
