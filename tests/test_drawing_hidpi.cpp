// Dense screens: the backing image and the glyphs at device pixels, glyphs
// rendered at the device size rather than scaled up, mosaics without seams;
// and the main window under a scale factor of 2 (run by its own CTest entry).
#include <QGuiApplication>
#include <QPixmap>
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <utility>

#include "cept/cept.h"
#include "core/state.h"
#include "tests/fake_host.h"
#include "tests/tty_fixture.h"

namespace zuduze::test {
namespace {

// A context whose cells are w x h logical pixels at the given scale, columns wide.
void Prepare(ImageDc& dc, int scale, int w, int h, int columns, int rows) {
    QFont font(TerminalFamily());
    font.setPixelSize(h);
    dc.SetDevicePixelRatio(scale);
    dc.SetCellFont(font, w, h);
    dc.Resize(columns * w, rows * h, 0x000000);
    dc.SetTextColor(0xFFFFFF);
    dc.SetBkColor(0x000080);
}

// Pixels whose colours differ by more than tolerance in some channel (anti-aliasing
// of the same outline at another size may differ by a few levels).
int Differing(const QImage& a, const QImage& b, int tolerance) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            n += std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance ||
                 std::abs(qBlue(p) - qBlue(q)) > tolerance;
        }
    return n;
}

// Text only: the mosaics are rectangles on logical pixels, shown below.
const std::string kSample = "Ag@#%Wj&$?";

TEST(DenseScreen, GlyphsAreRenderedAtDevicePixels) {
    if (TerminalFamily().isEmpty()) GTEST_SKIP() << "terminal font not loadable";
    const QSize cells[] = {{8, 16}, {10, 19}, {13, 23}};
    for (QSize cell : cells) {
        SCOPED_TRACE(testing::Message() << "cell " << cell.width() << "x" << cell.height());
        const int n = static_cast<int>(kSample.size());
        ImageDc dense, big, small;
        Prepare(dense, 2, cell.width(), cell.height(), n, 1);
        Prepare(big, 1, 2 * cell.width(), 2 * cell.height(), n, 1);  // the same cell drawn twice as large
        Prepare(small, 1, cell.width(), cell.height(), n, 1);
        dense.TextOut(0, 0, kSample.data(), n);
        big.TextOut(0, 0, kSample.data(), n);
        small.TextOut(0, 0, kSample.data(), n);
        const QImage& d = std::as_const(dense).Image();
        ASSERT_EQ(d.size(), QSize(2 * n * cell.width(), 2 * cell.height()));
        EXPECT_EQ(d.devicePixelRatio(), 2.0);
        // Rendered from the outline at the device size: as a cell twice as large, and
        // finer than the small cell blown up.
        QImage asBig = d.copy();
        asBig.setDevicePixelRatio(1);
        EXPECT_EQ(Differing(asBig, std::as_const(big).Image(), 32), 0);
        const QImage blownUp = std::as_const(small).Image().scaled(d.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
        int finer = 0;
        for (int y = 0; y < d.height(); y += 2)
            for (int x = 0; x < d.width(); x += 2)
                finer += d.pixel(x, y) != d.pixel(x + 1, y) || d.pixel(x, y) != d.pixel(x, y + 1);
        EXPECT_GT(finer, n * cell.height() / 2) << "the glyphs look like a scaled-up copy";
        EXPECT_GT(Differing(asBig, blownUp, 32), n * cell.height());
    }
}

// A CEPT decoder drawing straight into a context prepared as above.
struct CeptOn : DecoderHost {
    CeptOn(int scale, int w, int h, bool tall) {
        g.cellWidth = static_cast<int16_t>(w);
        g.cellHeight = static_cast<int16_t>(h);
        g.screenTop = 0;
        Prepare(dc, scale, w, h, 40, 24);
        cept.SetDoubleHeight(tall);
        cept.CeptReset();
    }
    void Write(std::string text) {
        int16_t mode = 0;
        cept.CeptWrite(mode, text);
        dc.Flush();
    }
    QImage Cells(int col, int row, int cols, int rows) const {
        const int s = dc.Scale();
        QImage part = std::as_const(dc).Image().copy(col * g.cellWidth * s, row * g.cellHeight * s,
                                                     cols * g.cellWidth * s, rows * g.cellHeight * s);
        part.setDevicePixelRatio(1);
        return part;
    }
    Globals g;
    ImageDc dc;
    Cept cept{*this};
    Globals& G() override { return g; }
    Gdi& Dc() override { return dc; }
    bool IsMinimized() const override { return false; }
    void Beep() override {}
    void SetScreen() override {}
    void SetTimer1(bool) override {}
    bool Timer1Enabled() const override { return false; }
};

// Row 3 double height from column 5 ("Ag" and a mosaic at 6-8), a normal
// "x" before it; row 4 has text of its own.
const std::string kTallPage = "\x0c\x0a\x0a\x0a\x1b" "Dx\x1b" "\\\x1b" "MAg\x1b" "Wj\r\nsotto";

TEST(DenseScreen, DoubleHeightRowCoversTheRowBelow) {
    if (TerminalFamily().isEmpty()) GTEST_SKIP() << "terminal font not loadable";
    for (int scale : {1, 2}) {
        for (QSize cell : {QSize(8, 16), QSize(10, 19)}) {
            SCOPED_TRACE(testing::Message() << "scale " << scale << " cell " << cell.width() << "x" << cell.height());
            const int w = cell.width(), h = cell.height();
            CeptOn tall(scale, w, h, true), flat(scale, w, h, false);
            // The same characters in cells twice as tall, in the page's colours.
            CeptOn big(scale, w, 2 * h, false);
            tall.Write(kTallPage);
            flat.Write(kTallPage);
            big.Write("\x0c\x0a\x1b" "Dx\x1b" "\\\x1b" "LAg\x1b" "Wj");

            // On: the upper and lower halves together are the tall glyphs.
            EXPECT_EQ(Differing(tall.Cells(4, 3, 4, 2), big.Cells(4, 1, 4, 1), 32), 0);
            for (int col = 4; col < 8; ++col) {
                EXPECT_EQ(tall.dc.CellAt(col, 3).part, 1) << col;
                EXPECT_EQ(tall.dc.CellAt(col, 4).part, 2) << col;
                EXPECT_EQ(tall.dc.CellAt(col, 4).byte, tall.dc.CellAt(col, 3).byte) << col;
            }
            // Before the attribute the row is normal height; its background
            // reaches down, and the lower row's own text is not drawn.
            EXPECT_EQ(Differing(tall.Cells(1, 3, 2, 1), flat.Cells(1, 3, 2, 1), 0), 0);
            const ImageDc::CellView under = tall.dc.CellAt(1, 4);
            EXPECT_TRUE(under.byte == ' ' && under.back == PaletteRgb(0) && under.part == 0);
            EXPECT_EQ(tall.dc.CellAt(10, 4).byte, ' ');

            // Off: the page as designed, the upper row at normal height.
            for (int col = 0; col < 40; ++col) EXPECT_EQ(flat.dc.CellAt(col, 3).part, 0) << col;
            EXPECT_GT(Differing(flat.Cells(4, 3, 4, 1), tall.Cells(4, 3, 4, 1), 32), 0);

            // Switched off and repainted, the tall rows go.
            tall.cept.SetDoubleHeight(false);
            tall.cept.CeptRepaint();
            tall.dc.Flush();
            EXPECT_EQ(Differing(tall.Cells(0, 0, 40, 24), flat.Cells(0, 0, 40, 24), 0), 0);
        }
    }
}

TEST(DenseScreen, ContiguousMosaicsHaveNoSeam) {
    if (TerminalFamily().isEmpty()) GTEST_SKIP() << "terminal font not loadable";
    const QSize cells[] = {{7, 13}, {9, 16}, {10, 19}, {13, 23}, {21, 38}};
    for (int scale : {1, 2, 3}) {
        for (QSize cell : cells) {
            ImageDc dc;
            Prepare(dc, scale, cell.width(), cell.height(), 40, 2);
            const std::string blocks(40, '\xFF');
            dc.TextOut(0, 0, blocks.data(), 40);
            dc.TextOut(0, cell.height(), blocks.data(), 40);
            const QImage& img = std::as_const(dc).Image();
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    ASSERT_EQ(img.pixel(x, y) & 0xFFFFFF, 0xFFFFFFu)
                        << "seam at " << x << "," << y << " cell " << cell.width() << "x" << cell.height() << " scale "
                        << scale;
        }
    }
}

// Every mosaic in two colours only, with the same shape at every scale (the
// scale-1 cell blown up), and the separated ones with their gap on the left and below.
TEST(DenseScreen, MosaicsArePixelExactAtEveryScale) {
    if (TerminalFamily().isEmpty()) GTEST_SKIP() << "terminal font not loadable";
    const QSize cells[] = {{7, 13}, {8, 16}, {10, 19}, {13, 23}, {21, 38}};
    std::string mosaics;
    for (int b = 0x80; b <= 0xFF; ++b) mosaics += static_cast<char>(b);
    const int n = static_cast<int>(mosaics.size());
    for (QSize cell : cells) {
        ImageDc one;
        Prepare(one, 1, cell.width(), cell.height(), n, 1);
        one.TextOut(0, 0, mosaics.data(), n);
        const QImage base = std::as_const(one).Image().convertToFormat(QImage::Format_RGB32);
        for (int scale : {1, 2, 3}) {
            SCOPED_TRACE(testing::Message() << "cell " << cell.width() << "x" << cell.height() << " scale " << scale);
            ImageDc dc;
            Prepare(dc, scale, cell.width(), cell.height(), n, 1);
            dc.TextOut(0, 0, mosaics.data(), n);
            QImage img = std::as_const(dc).Image().convertToFormat(QImage::Format_RGB32);
            img.setDevicePixelRatio(1);
            int blended = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x) {
                    const QRgb p = img.pixel(x, y) & 0xFFFFFF;
                    blended += p != 0xFFFFFF && p != 0x000080;
                }
            EXPECT_EQ(blended, 0) << "pixels of neither colour";
            EXPECT_EQ(img, base.scaled(img.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation));
        }
        // The full separated cell (0xBF): its left column and bottom row are background.
        const int x0 = 0x3F * cell.width();
        for (int y = 0; y < cell.height(); ++y) EXPECT_EQ(base.pixel(x0, y) & 0xFFFFFF, 0x000080u) << "left gap";
        for (int x = 0; x < cell.width(); ++x)
            EXPECT_EQ(base.pixel(x0 + x, cell.height() - 1) & 0xFFFFFF, 0x000080u) << "bottom gap";
        EXPECT_EQ(base.pixel(x0 + cell.width() - 1, 0) & 0xFFFFFF, 0xFFFFFFu) << "the sixel reaches the top right";
    }
}

// Run with QT_SCALE_FACTOR=2 (its own CTest entry); skipped on a plain screen.
class DenseWindow : public TtyTest {};

TEST_F(DenseWindow, ImageAndPaintAtDevicePixels) {
    if (qGuiApp->devicePixelRatio() < 2) GTEST_SKIP() << "needs QT_SCALE_FACTOR=2";
    TTY& w = Make();
    w.Load(false);
    Pump(50);
    const QImage& img = std::as_const(w.Image()).Image();
    EXPECT_EQ(img.size(), w.size() * 2);
    EXPECT_EQ(img.devicePixelRatio(), 2.0);
    const QImage shown = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), img.size());
    // The paint copies the image out one to one, not rescaled; the screen area starts under the bar.
    const int top = w.g.screenTop * 2;
    QImage a = shown.copy(0, top, shown.width(), img.height() - top);
    QImage b = img.copy(0, top, img.width(), img.height() - top).convertToFormat(QImage::Format_RGB32);
    a.setDevicePixelRatio(1);
    b.setDevicePixelRatio(1);
    // Left of the CEPT key column, whose controls lie over the image.
    const int right = w.g.emulation == Emulation::Prestel ? static_cast<int>(w.layoutState.keyColumnLeft) * 2 : a.width();
    ASSERT_GT(right, 0);
    int differ = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < right; ++x) differ += a.pixel(x, y) != b.pixel(x, y);
    EXPECT_EQ(differ, 0);
}

}  // namespace
}  // namespace zuduze::test
