// Terminal font: the installation checks and what the drawing layer shows for every byte.
#include <QFile>
#include <set>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/state.h"
#include "font/font_install.h"
#include "screen/image_dc.h"
#include "tests/fake_host.h"

namespace zuduze {
namespace {

struct FakeFonts {
    QStringList installed;
    int added = 0, removed = 0;
    QStringList facesInFile = {QStringLiteral("ZIRAVa_dove")};
    FontPlatform Platform() {
        FontPlatform p;
        p.installedFaces = [this] { return installed; };
        p.addFontFile = [this](const QString& f) { return QFile::exists(f) ? ++added : -1; };
        p.facesOf = [this](int) { return facesInFile; };
        p.removeFont = [this](int) { ++removed; };
        return p;
    }
};

TEST(FontCheck, ChoosesTheFaceInTheRightOrder) {
    struct Case {
        const char* name;
        QStringList installed;
        bool fileThere;
        std::string face;      // window font afterwards
        bool warned, removeAtExit;
    } cases[] = {
        {"installed first", {"ZIRAVa_dove", "Sans"}, true, "ZIRAVa_dove", false, false},
        {"installed last", {"Sans", "TAV_VOr_cept", "ZIRAVa_dove"}, false, "ZIRAVa_dove", false, false},
        {"loaded from file", {"Sans"}, true, "ZIRAVa_dove", false, true},
        {"missing, old face", {"TAV_VOr_cept"}, false, "TAV_VOr_cept", true, false},
        {"missing altogether", {"Sans"}, false, "MS Sans Serif", true, false},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        Globals g;
        g.fontFileBase = dir.path().toStdString() + "/TAV_CEPT";
        if (c.fileThere) QFile::copy(QStringLiteral(ZZ_SOURCE_DIR "/resources/TAV_CEPT.TTF"), dir.path() + "/TAV_CEPT.TTF");
        FakeFonts fonts;
        fonts.installed = c.installed;
        FontInstaller installer(g, fonts.Platform());
        std::string face = "MS Sans Serif", message;
        installer.CheckFont(face, [&](const std::string& m) { message = m; });
        EXPECT_EQ(face, c.face) << c.name;
        EXPECT_EQ(!message.empty(), c.warned) << c.name;
        EXPECT_EQ(!g.fontFileBase.empty(), c.removeAtExit) << c.name;
        installer.RemoveFont(g.fontFileBase);
        EXPECT_EQ(fonts.removed, c.removeAtExit ? 1 : 0) << c.name;
    }
}

TEST(FontCheck, WarningTextsAndTheEmptyFile) {
    QTemporaryDir dir;
    Globals g;
    g.fontFileBase = dir.path().toStdString() + "/TAV_CEPT";
    QFile empty(dir.path() + "/TAV_CEPT.TTF");
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    FakeFonts fonts;
    FontInstaller installer(g, fonts.Platform());
    std::string face, message;
    installer.CheckFont(face, [&](const std::string& m) { message = m; });
    EXPECT_FALSE(QFile::exists(dir.path() + "/TAV_CEPT.TTF"));
    EXPECT_EQ(fonts.added, 0);
    EXPECT_EQ(message,
              "font ZIRAVa_dove non disponibile\r\rverificare l'esistenza del file\rTAV_CEPT.TTF\r"
              "nella directory del programma ed eventualmente reinstallarlo\r"
              "Il programma puo' comunque essere utilizzato ma con problemi di visualizzazione");

    fonts.installed = {QStringLiteral("TAV_VOr_cept")};
    installer.CheckFont(face, [&](const std::string& m) { message = m; });
    EXPECT_EQ(message.substr(message.size() - 51), "\rVerra' utilizzato la vecchia versione\rTAV_VOr_cept");
}

TEST(FontCheck, CorruptFileIsLikeAMissingOne) {
    QTemporaryDir dir;
    Globals g;
    g.fontFileBase = dir.path().toStdString() + "/TAV_CEPT";
    QFile bad(dir.path() + "/TAV_CEPT.TTF");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("this is not a font at all");
    bad.close();
    FontPlatform real = FontPlatform::Qt();
    real.installedFaces = [] { return QStringList(); };
    FontInstaller installer(g, real);
    std::string face = "MS Sans Serif", message;
    installer.CheckFont(face, [&](const std::string& m) { message = m; });
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(face, "MS Sans Serif");
}

// Sixel i of a cell: its centre, and a point in the gap left of it (separated mosaics).
QPoint SixelCentre(int i, int w, int h) {
    const int col = i % 2, row = i / 2;
    return {col == 0 ? w / 4 : (3 * w) / 4, (row * 2 + 1) * h / 6};
}

TEST(TerminalFont, EveryByteShowsItsOwnGlyph) {
    const QString family = test::TerminalFamily();
    if (family.isEmpty()) GTEST_SKIP() << "terminal font not loadable";
    ImageDc dc;
    QFont f(family);
    f.setPixelSize(20);
    dc.SetCellFont(f, 12, 24);
    std::set<quint32> seen;
    for (int b = 0x20; b <= 0xFF; ++b) {
        const quint32 glyph = dc.GlyphFor(static_cast<unsigned char>(b));
        EXPECT_NE(glyph, 0u) << b;
        EXPECT_TRUE(seen.insert(glyph).second) << "byte " << b << " shares a glyph";
    }
    // Text glyphs leave ink, the space none.
    dc.Resize(12 * 96, 24, 0);
    dc.SetTextColor(0xFFFFFF);
    dc.SetBkColor(0);
    for (int b = 0x21; b <= 0x7F; ++b) {
        const char c = static_cast<char>(b);
        dc.TextOut((b - 0x20) * 12, 0, &c, 1);
        int ink = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 12; ++x) ink += (dc.Image().pixel((b - 0x20) * 12 + x, y) & 0xFF) > 128;
        EXPECT_GT(ink, 0) << "byte " << b;
    }
}

TEST(TerminalFont, MosaicsHaveTheirSixelsAndContiguousOnesTile) {
    const QString family = test::TerminalFamily();
    if (family.isEmpty()) GTEST_SKIP() << "terminal font not loadable";
    // Cell sizes of several point sizes, odd and even.
    const QSize cells[] = {{8, 13}, {9, 16}, {10, 19}, {13, 23}, {16, 30}, {21, 38}};
    for (QSize cell : cells) {
        ImageDc dc;
        QFont f(family);
        f.setPixelSize(cell.height());
        dc.SetCellFont(f, cell.width(), cell.height());
        dc.Resize(cell.width() * 64, cell.height() * 2, 0x00FF00);
        dc.SetTextColor(0xFFFFFF);
        dc.SetBkColor(0x000000);
        for (int i = 0; i < 64; ++i) {
            const char sep = static_cast<char>(0x80 + i), con = static_cast<char>(0xC0 + i);
            dc.TextOut(i * cell.width(), 0, &sep, 1);
            dc.TextOut(i * cell.width(), cell.height(), &con, 1);
        }
        const QImage& img = dc.Image();
        for (int i = 0; i < 64; ++i) {
            for (int s = 0; s < 6; ++s) {
                const QPoint p = SixelCentre(s, cell.width(), cell.height()) + QPoint(i * cell.width(), 0);
                const bool set = (i >> s) & 1;
                EXPECT_EQ((img.pixel(p) & 0xFFFFFF) == 0xFFFFFF, set) << "separated " << i << " sixel " << s << " cell " << cell.width();
                EXPECT_EQ((img.pixel(p + QPoint(0, cell.height())) & 0xFFFFFF) == 0xFFFFFF, set)
                    << "contiguous " << i << " sixel " << s;
            }
        }
        // Separated 63 leaves a gap at the cell's left edge; contiguous 63 covers every pixel.
        EXPECT_EQ(img.pixel(63 * cell.width(), cell.height() / 2) & 0xFFFFFF, 0u);
        for (int y = cell.height(); y < 2 * cell.height(); ++y)
            for (int x = 63 * cell.width(); x < 64 * cell.width(); ++x)
                ASSERT_EQ(img.pixel(x, y) & 0xFFFFFF, 0xFFFFFFu) << "seam at " << x << "," << y << " cell " << cell.width();
    }
}

}  // namespace
}  // namespace zuduze
