// The copy table of the terminal font's codes checked against the font itself:
// each text code draws the outline its source font draws for the character the
// table names, and each block and mosaic glyph fills exactly the sixels of the
// block character the table names.
#include <QFile>
#include <QPainterPath>
#include <QRawFont>
#include <gtest/gtest.h>

#include "screen/font_chars.h"

namespace zuduze {
namespace {

constexpr double kPixels = 64;

QRawFont Load(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QRawFont(f.readAll(), kPixels);
}

quint32 GlyphOf(const QRawFont& font, char32_t c) {
    const QList<quint32> g = font.glyphIndexesForString(QString::fromUcs4(&c, 1));
    return g.isEmpty() ? 0 : g.first();
}

// Sixels (bit 0 top left ... bit 5 bottom right) of the block characters, as
// Unicode names them: the sextants U+1FB00-U+1FB3B are the patterns 1 to 62 in
// order, leaving out the two that are the half blocks.
int SixelsOf(char32_t c) {
    switch (c) {
        case U' ': return 0;
        case U'\u258C': return 0b010101;
        case U'\u2590': return 0b101010;
        case U'\u2588': return 0b111111;
        default: break;
    }
    if (c < U'\U0001FB00' || c > U'\U0001FB3B') return -1;
    int k = static_cast<int>(c - U'\U0001FB00');
    for (int pattern = 1; pattern < 63; ++pattern) {
        if (pattern == 0b010101 || pattern == 0b101010) continue;
        if (k-- == 0) return pattern;
    }
    return -1;
}

// The sixels a glyph covers, sampled at their centres.
int SixelsDrawn(const QRawFont& font, quint32 glyph) {
    const QPainterPath path = font.pathForGlyph(glyph);
    const QList<QPointF> adv = font.advancesForGlyphIndexes({glyph});
    const double w = adv.first().x(), top = -font.ascent(), h = font.ascent() + font.descent();
    int bits = 0;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 2; ++col)
            if (path.contains(QPointF((col + 0.5) * w / 2, top + (row + 0.5) * h / 3))) bits |= 1 << (row * 2 + col);
    return bits;
}

TEST(FontChars, EveryCodeIsTheCharacterTheFontDraws) {
    const QRawFont font = Load(QStringLiteral(ZZ_SOURCE_DIR "/resources/TAV_CEPT.TTF"));
    ASSERT_TRUE(font.isValid());
    for (int code = 0x20; code <= 0xFF; ++code) ASSERT_NE(GlyphOf(font, static_cast<char32_t>(code)), 0u) << code;

    // Block and mosaic glyphs; separated ones copy as their contiguous character.
    for (int code = 0x7F; code <= 0xFF; ++code) {
        const char32_t u = FontCodeUnicode(static_cast<unsigned char>(code));
        EXPECT_EQ(SixelsOf(u), SixelsDrawn(font, GlyphOf(font, static_cast<char32_t>(code))))
            << std::hex << "code 0x" << code << " copies as U+" << static_cast<uint32_t>(u);
    }
    EXPECT_EQ(SixelsOf(FontCodeUnicode(0x20)), SixelsDrawn(font, GlyphOf(font, U' ')));

    // Text: the outlines are the source font's, so the same outline names the character.
    const QRawFont source = Load(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"));
    if (!source.isValid()) GTEST_SKIP() << "DejaVu Sans Mono (fonts-dejavu-core) is missing; the blocks passed";
    for (int code = 0x21; code < 0x7F; ++code) {
        const char32_t u = FontCodeUnicode(static_cast<unsigned char>(code));
        const QPainterPath drawn = font.pathForGlyph(GlyphOf(font, static_cast<char32_t>(code)));
        const QPainterPath named = source.pathForGlyph(GlyphOf(source, u));
        ASSERT_FALSE(named.isEmpty()) << "no glyph for U+" << std::hex << static_cast<uint32_t>(u);
        const QRectF a = drawn.boundingRect(), b = named.boundingRect();
        EXPECT_EQ(drawn.elementCount(), named.elementCount()) << "code 0x" << std::hex << code;
        EXPECT_LT((a.topLeft() - b.topLeft()).manhattanLength() + (a.bottomRight() - b.bottomRight()).manhattanLength(),
                  1.0)
            << "code 0x" << std::hex << code;
    }
}

}  // namespace
}  // namespace zuduze
