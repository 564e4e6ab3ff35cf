// Dense screens: the backing image and the glyphs at device pixels, glyphs
// rendered at the device size rather than scaled up, mosaics without seams;
// and the main window under a scale factor of 2 (run by its own CTest entry).
#include <QGuiApplication>
#include <QPixmap>
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <utility>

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

const std::string kSample = "Ag@#%Wj\xC1\xD5\xEA\xFF\x81\x95\xBF";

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

TEST(DenseScreen, ContiguousMosaicsHaveNoSeam) {
    if (TerminalFamily().isEmpty()) GTEST_SKIP() << "terminal font not loadable";
    const QSize cells[] = {{7, 13}, {9, 16}, {10, 19}, {13, 23}, {21, 38}};
    for (int scale : {2, 3}) {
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
