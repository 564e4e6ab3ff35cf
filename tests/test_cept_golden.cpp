// Golden images of pages composed here, decoded into the real backing image
// and compared with PNGs in tests/golden/. Set ZZ_UPDATE_GOLDEN=1 to write the
// PNGs instead, then look at every one of them before committing it.
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tests/test_cept_fixture.h"

namespace zuduze::test {
namespace {

// Glyph edges are antialiased; rasteriser versions may shift an edge pixel by
// a few levels. Palette colours are at least 63 apart in some channel, so a
// wrong colour or a wrong glyph is always beyond this.
constexpr int kTolerance = 24;

constexpr int kCellW = 8, kCellH = 16;
constexpr int kPageW = 40 * kCellW, kPageH = 24 * kCellH;

QString GoldenDir() { return QStringLiteral(ZZ_SOURCE_DIR "/tests/golden"); }

bool Updating() { return qEnvironmentVariable("ZZ_UPDATE_GOLDEN") == QLatin1String("1"); }

std::string E(char letter) { return Esc(letter); }
std::string Times(int n, char c) { return std::string(static_cast<size_t>(n), c); }
std::string Codes(int first, int last) {
    std::string s;
    for (int c = first; c <= last; ++c) s += static_cast<char>(c);
    return s;
}

// A page from its rows, top down: FF, then each row's cells; a short row ends
// with CR LF, a full one wraps by itself.
std::string Page(std::initializer_list<std::string> rows) {
    std::string s = "\x0C";
    for (const std::string& row : rows) {
        const auto cells = row.size() - static_cast<size_t>(std::count(row.begin(), row.end(), '\x1B'));
        s += row;
        if (cells < 40) s += "\r\n";
    }
    return s;
}

// Sextant codes: top pair, middle pair, bottom pair, left and right column, checks.
constexpr char kSolid = 0x7F, kTop = 0x23, kMiddle = 0x2C, kBottom = 0x70, kLeft = 0x35, kRight = 0x6A,
               kCheckA = 0x39, kCheckB = 0x66;

std::string Repeat(const std::string& unit, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += unit;
    return s;
}

// A title over a double-height pair: the upper row is drawn at normal height,
// the lower row never, even where bytes were written into it.
std::string TitleFrame() {
    return Page({
        E('D') + E(']') + E('C') + E('M') + "  VIEWDATA NEWS",
        E('A') + "THIS LOWER ROW IS NEVER DRAWN",
        E('G') + "Normal height under the pair",
        "",
        E('M') + E('B') + "Green double height",
        "",
        E('F') + "cyan, then" + E('M') + E('E') + "double height mid-row",
        E('C') + "hidden as well",
        E('G') + "Row nine comes after two pairs",
        "", "", "", "", "", "", "", "", "", "", "",
        E('E') + E(']') + E('G') + E('M') + "Pair at rows 21 and 22",
        E('B') + E(']') + "a bar in a lower row, not drawn",
        "",
        E('M') + E('F') + "Row 24 has no pair below",
    });
}

// Mosaic stripes in every colour, contiguous and separated, all 63 shapes,
// capitals blasting through, and mosaics on a new background.
std::string MosaicFrame() {
    std::string stripe;
    for (char c : std::string("QRSTUVW")) stripe += E(c) + Times(4, kSolid);
    return Page({
        E('C') + "Mosaic banner",
        stripe,
        E('Z') + stripe,
        "",
        E('W') + Codes(0x21, 0x3F),
        E('W') + Codes(0x60, 0x7F),
        E('R') + E('Z') + Codes(0x21, 0x3F),
        E('V') + E('Z') + Codes(0x60, 0x7F),
        "",
        E('U') + "BLAST" + Times(3, kSolid) + "abc" + E('Z') + "dx" + Times(2, kSolid) + E('Y') + Times(2, kSolid),
        "",
        E('D') + E(']') + E('S') + Repeat(std::string{kTop, kMiddle, kBottom, kMiddle}, 9),
        E('A') + E(']') + E('W') + Repeat(std::string{kLeft, kRight}, 18),
        E('B') + E(']') + E('T') + E('Z') + Repeat(std::string{kCheckA, kCheckB}, 18),
        "",
        Repeat(E('Q') + kSolid + E('S') + kSolid + E('R') + kSolid + E('T') + kSolid, 5),
        Repeat(E('Q') + kBottom + E('S') + kBottom + E('R') + kBottom + E('T') + kBottom, 5),
    });
}

// A menu of coloured bars: each ESC ] follows its colour and reaches the end
// of the row unless ESC \ returns to black.
std::string MenuFrame() {
    auto entry = [](char bar, char text, const char* number, char after, const char* label) {
        return E(bar) + E(']') + E(text) + number + E('\\') + E(after) + label;
    };
    return Page({
        E('D') + E(']') + E('G') + "  MAIN MENU",
        "",
        entry('A', 'G', " 1 ", 'C', "News and weather"),
        "",
        entry('B', '@', " 2 ", 'G', "Sport"),
        "",
        entry('F', 'D', " 3 ", 'F', "Travel"),
        "",
        entry('E', 'C', " 4 ", 'E', "Entertainment"),
        "",
        entry('C', 'A', " 5 ", 'C', "Weather"),
        "",
        E('A') + E(']') + E('G') + "red" + E('B') + E(']') + E('@') + "green" + E('D') + E(']') + E('C') + "blue",
        "",
        E('T') + E(']') + E('S') + Times(4, kSolid) + ' ' + Repeat(std::string{kTop, kBottom}, 6),
        "", "", "", "", "", "", "",
        E('D') + E(']') + E('C') + "Key a number, then _",
        E('B') + E(']'),
    });
}

// The same mosaics without and with hold: held attribute cells repeat the
// last mosaic instead of leaving gaps, until released.
std::string HoldFrame() {
    std::string plain;
    for (char c : std::string("QSRV")) plain += E(c) + Times(3, kSolid);
    return Page({
        E('G') + "Held mosaics",
        "",
        plain,
        E('^') + plain,
        "",
        E('R') + kLeft + E('^') + E('S') + E('T') + kRight + E('U') + E('_') + E('V') + kLeft + E('W'),
        "",
        E('W') + kSolid + E('^') + E('Z') + E('Y') + kSolid + E('Z') + kSolid + E('Q'),
        "",
        E('Q') + E('^') + kSolid + E('C') + "text" + E('T') + kSolid + E('R') + "B" + E('S'),
        "",
        Repeat(E('^') + E('Q') + kBottom + E('S') + E('R') + E('T') + kTop + E('U') + E('V'), 4),
    });
}

// A point the image must show whatever the golden file says: the centre of a
// cell, or with col 0 every pixel of the row.
struct Probe {
    int row, col, colour;  // 1-based; palette index
};

struct GoldenCase {
    const char* name;
    std::string (*stream)();
    std::vector<Probe> probes;
};

void PrintTo(const GoldenCase& k, std::ostream* os) { *os << k.name; }

const GoldenCase kCases[] = {
    {"title", TitleFrame, {{1, 40, 1}, {2, 0, 0}, {6, 0, 0}, {8, 0, 0}, {21, 40, 5}, {22, 0, 0}, {23, 0, 0}}},
    {"mosaic", MosaicFrame, {{2, 3, 4}, {2, 8, 2}, {2, 13, 14}, {2, 18, 1}, {2, 33, 7}, {12, 40, 1}, {13, 40, 4}, {16, 2, 4}}},
    {"menu", MenuFrame, {{1, 40, 1}, {3, 4, 4}, {3, 7, 0}, {5, 4, 2}, {13, 40, 1}, {15, 4, 14}, {24, 1, 0}, {24, 40, 2}}},
    {"hold", HoldFrame, {{3, 5, 0}, {4, 6, 14}, {4, 10, 2}, {4, 14, 3}, {8, 3, 7}}},
};

// The page as decoded into a fresh backing image.
struct GoldenPage : Decoded {
    using Decoded::Decoded;
    QImage PageImage() const { return host.image.Image().copy(0, host.g.screenTop, kPageW, kPageH); }
    // Pixels outside the page keep the colour the image was created with.
    int StrayPixels() const {
        const QImage& img = host.image.Image();
        const QRect page(0, host.g.screenTop, kPageW, kPageH);
        int stray = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                stray += !page.contains(x, y) && (img.pixel(x, y) & 0xFFFFFF) != 0;
        return stray;
    }
};

// "" when the images agree within the tolerance, else where they differ (cells 1-based).
std::string Difference(const QImage& got, const QImage& want) {
    if (got.size() != want.size())
        return "size " + std::to_string(got.width()) + "x" + std::to_string(got.height()) + " instead of " +
               std::to_string(want.width()) + "x" + std::to_string(want.height());
    int bad = 0;
    std::string where;
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x) {
            const QRgb a = got.pixel(x, y), b = want.pixel(x, y);
            const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                    std::abs(qBlue(a) - qBlue(b))});
            if (d <= kTolerance) continue;
            if (++bad <= 5) {
                char buf[96];
                std::snprintf(buf, sizeof buf, " cell %d,%d pixel %d,%d: %06X for %06X;", y / kCellH + 1,
                              x / kCellW + 1, x % kCellW, y % kCellH, a & 0xFFFFFF, b & 0xFFFFFF);
                where += buf;
            }
        }
    return bad == 0 ? "" : std::to_string(bad) + " pixels differ:" + where;
}

class CeptGolden : public ::testing::TestWithParam<GoldenCase> {
protected:
    void SetUp() override { ASSERT_FALSE(TerminalFamily().isEmpty()) << "the terminal font did not load"; }
};

TEST_P(CeptGolden, PageMatchesItsGoldenImage) {
    const GoldenCase& k = GetParam();
    GoldenPage d(k.stream());
    EXPECT_EQ(d.StrayPixels(), 0) << "drawn outside the page";
    const QImage page = d.PageImage();
    for (const Probe& p : k.probes) {
        SCOPED_TRACE("row " + std::to_string(p.row) + " col " + std::to_string(p.col));
        if (p.col == 0) {
            const int y0 = (p.row - 1) * kCellH;
            int other = 0;
            for (int y = y0; y < y0 + kCellH; ++y)
                for (int x = 0; x < kPageW; ++x) other += (page.pixel(x, y) & 0xFFFFFF) != Pal(p.colour);
            EXPECT_EQ(other, 0) << "pixels not in colour " << p.colour;
        } else {
            EXPECT_EQ(d.host.CellCentre(p.row - 1, p.col - 1), Pal(p.colour));
        }
    }

    const QString file = QDir(GoldenDir()).filePath(QStringLiteral("cept-%1.png").arg(k.name));
    if (Updating()) {
        ASSERT_TRUE(QDir().mkpath(GoldenDir()));
        ASSERT_TRUE(page.save(file, "PNG")) << file.toStdString();
        GTEST_SKIP() << "ZZ_UPDATE_GOLDEN=1: wrote " << file.toStdString() << " instead of comparing; look at it";
    }
    if (!QFileInfo::exists(file))
        FAIL() << "no golden image " << file.toStdString()
               << "; create it with ZZ_UPDATE_GOLDEN=1 zuduze_tests --gtest_filter='Golden/CeptGolden.*' and look at it";
    const QImage want = QImage(file).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(want.isNull()) << file.toStdString();
    EXPECT_EQ(Difference(page, want), "") << file.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Golden, CeptGolden, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<GoldenCase>& i) { return std::string(i.param.name); });

// The tolerance must not hide small faults: one colour or one sextant changed.
TEST(CeptGoldenTolerance, SmallChangesToAStreamAreSeen) {
    const struct {
        const char* name;
        std::string stream;
        const char* golden;
    } cases[] = {
        {"the menu's blue title bar drawn cyan",
         "\x0C" + E('F') + E(']') + E('G') + "  MAIN MENU\r\n" + MenuFrame().substr(MenuFrame().find("\r\n") + 2), "menu"},
        {"one block of the banner missing its top right sextant", [] {
             std::string s = MosaicFrame();
             s[s.find(kSolid)] = 0x7D;
             return s;
         }(),
         "mosaic"},
        {"the hold left out of the fourth row", [] {
             std::string s = HoldFrame();
             const std::string hold = E('^') + E('Q');
             return s.replace(s.find(hold), hold.size(), E('Y') + E('Q'));
         }(),
         "hold"},
    };
    ASSERT_FALSE(TerminalFamily().isEmpty());
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const QImage want = QImage(QDir(GoldenDir()).filePath(QStringLiteral("cept-%1.png").arg(k.golden)));
        if (want.isNull()) GTEST_SKIP() << "golden images not created yet";
        GoldenPage d(k.stream);
        EXPECT_NE(Difference(d.PageImage(), want.convertToFormat(QImage::Format_RGB32)), "");
    }
}

}  // namespace
}  // namespace zuduze::test
