// Real viewdata pages from the shared test data (read in place, never copied):
// each form of a page gives the page its bytes describe, and all forms look alike.
#include <QDir>
#include <QFile>
#include <QImage>
#include <map>
#include <vector>

#include "tests/test_cept_fixture.h"

namespace zuduze::test {
namespace {

QString FramesDir() { return QStringLiteral(ZZ_SHARED_DIR "/frames"); }

std::string ReadAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray b = f.readAll();
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

// Page name -> its forms ("", "raw8", "crlf") -> bytes.
std::map<std::string, std::map<std::string, std::string>> Frames() {
    std::map<std::string, std::map<std::string, std::string>> pages;
    QDir dir(FramesDir());
    for (const QString& file : dir.entryList({"*.cept"}, QDir::Files, QDir::Name)) {
        QString base = file.chopped(5);
        QString form;
        for (const char* f : {".raw8", ".crlf"})
            if (base.endsWith(f)) {
                form = QString(f).mid(1);
                base.chop(5);
            }
        pages[base.toStdString()][form.toStdString()] = ReadAll(dir.filePath(file));
    }
    return pages;
}

// One cell of the page as the source bytes describe it.
struct SourceCell {
    int stored = 0;  // the code the terminal keeps: ESC letter + 0x80, a raw byte as is, 0 = not sent
    int letter = 0;  // attribute letter, 0 for a displayable cell
};
using SourcePage = std::array<std::array<SourceCell, 40>, 24>;

// Reads a stream by the description of the forms: FF, then cells row by row;
// ESC + letter or a byte 0x80-0x9F is an attribute, CR LF ends a short row.
bool ParseSource(const std::string& bytes, SourcePage& page) {
    page = {};
    if (bytes.empty() || bytes[0] != '\x0C') return false;
    int row = 0, col = 0;
    for (size_t i = 1; i < bytes.size() && row < 24; ++i) {
        const int b = static_cast<unsigned char>(bytes[i]);
        if (b == 0x0D && i + 1 < bytes.size() && bytes[i + 1] == '\x0A') {
            ++i;
            ++row;
            col = 0;
            continue;
        }
        SourceCell cell;
        if (b == 0x1B && i + 1 < bytes.size()) {
            cell.letter = static_cast<unsigned char>(bytes[++i]);
            cell.stored = cell.letter | 0x80;
        } else if (b >= 0x80) {
            cell.letter = (b & 0x7F) + 0x40;
            cell.stored = b;
        } else if (b < 0x20) {
            return false;
        } else {
            cell.stored = b == '_' ? '#' : b;
        }
        page[row][col] = cell;
        if (++col == 40) {
            col = 0;
            ++row;
        }
    }
    return true;
}

// The classic serial-attribute reading of a source page, row by row from the
// row defaults: what each cell should look like on a black screen.
struct Look {
    bool drawn = true;  // false in the lower row of a double-height pair
    bool known = true;  // false where held mosaics make the glyph depend on more
    int glyph = ' ';
    int fg = 7, bg = 0;
    bool mosaic = false, separated = false;
};
using LookPage = std::array<std::array<Look, 40>, 24>;

LookPage Expected(const SourcePage& src) {
    LookPage look{};
    bool upperAbove = false;
    for (int r = 0; r < 24; ++r) {
        bool hasDouble = false;
        int fg = 7, bg = 0;
        bool mosaic = false, separated = false, conceal = false, hold = false;
        for (int c = 0; c < 40; ++c) {
            const SourceCell& s = src[r][c];
            const int L = s.letter;
            if (L >= '@' && L <= 'G') {
                static const int alpha[] = {0, 4, 2, 14, 1, 5, 3, 7};
                fg = alpha[L - '@'];
                mosaic = false;
                conceal = false;
            } else if (L >= 'P' && L <= 'W') {
                static const int graphic[] = {0, 4, 2, 14, 1, 5, 3, 7};
                fg = graphic[L - 'P'];
                mosaic = true;
                conceal = false;
            } else if (L == ']') {
                bg = fg;
            } else if (L == '\\') {
                bg = 0;
            } else if (L == 'Z') {
                separated = true;
            } else if (L == 'Y') {
                separated = false;
            } else if (L == 'X') {
                conceal = true;
            } else if (L == '^') {
                hold = true;
            } else if (L == '_') {
                hold = false;
            } else if (L == 'M' && r < 23) {
                hasDouble = true;
            }
            Look& l = look[r][c];
            l.fg = fg;
            l.bg = bg;
            l.mosaic = mosaic;
            l.separated = separated;
            l.drawn = !upperAbove;
            if (L != 0) {
                l.known = !hold;
                l.glyph = ' ';
            } else if (s.stored == 0 || conceal) {
                l.glyph = ' ';
            } else if (mosaic && s.stored != 0x20 && (s.stored < 0x40 || s.stored > 0x5F)) {
                const int index = s.stored < 0x40 ? s.stored - 0x20 : s.stored - 0x40;
                l.glyph = (separated ? 0x80 : 0xC0) + index;
            } else {
                l.glyph = s.stored;
            }
        }
        upperAbove = hasDouble && !upperAbove;
    }
    return look;
}

// The page text with each attribute code written as its letter, so that the
// ESC and 8-bit forms of one page compare equal.
std::string LetterText(const Cept& cept) {
    std::string s = cept.PageText(1);
    for (char& ch : s) {
        const int b = static_cast<unsigned char>(ch);
        if (b >= 0x80) ch = static_cast<char>((b & 0x7F) < 0x20 ? (b & 0x7F) + 0x40 : b & 0x7F);
    }
    return s;
}

class CeptFrames : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QDir(FramesDir()).exists()) GTEST_SKIP() << "no shared frames at " << FramesDir().toStdString();
        pages = Frames();
        ASSERT_FALSE(pages.empty());
    }
    std::map<std::string, std::map<std::string, std::string>> pages;
};

TEST_F(CeptFrames, EachFormStoresTheCellsItsBytesDescribe) {
    for (const auto& [name, forms] : pages)
        for (const auto& [form, bytes] : forms) {
            SCOPED_TRACE(name + " " + form);
            SourcePage src;
            ASSERT_TRUE(ParseSource(bytes, src));
            Decoded d(bytes);
            int wrong = 0;
            for (int r = 0; r < 24; ++r)
                for (int c = 0; c < 40; ++c)
                    if (d.cept.Cell(r + 1, c + 1).code != src[r][c].stored && ++wrong <= 5)
                        ADD_FAILURE() << "cell " << r + 1 << "," << c + 1 << ": " << d.cept.Cell(r + 1, c + 1).code
                                      << " instead of " << src[r][c].stored;
            EXPECT_EQ(d.cept.State().row, form == "crlf" ? 24 : 1) << "the 40-cell forms wrap past row 24";
            EXPECT_EQ(d.cept.PageText(1).size(), 960u);
        }
}

TEST_F(CeptFrames, FormsOfOnePageShowTheSamePage) {
    int compared = 0;
    for (const auto& [name, forms] : pages) {
        if (forms.size() < 2 || !forms.count("")) continue;
        Decoded base(forms.at(""));
        for (const auto& [form, bytes] : forms) {
            if (form.empty()) continue;
            SCOPED_TRACE(name + " " + form);
            Decoded other(bytes);
            EXPECT_EQ(LetterText(other.cept), LetterText(base.cept));
            EXPECT_EQ(ScreenDiff(ScreenOf(other.host), ScreenOf(base.host)), "");
            if (!TerminalFamily().isEmpty()) {
                EXPECT_TRUE(other.host.image.Image() == base.host.image.Image());
            }
            ++compared;
        }
    }
    EXPECT_GT(compared, 0);
}

TEST_F(CeptFrames, CellsShowWhatTheSerialAttributesOfTheSourceSay) {
    for (const auto& [name, forms] : pages)
        for (const auto& [form, bytes] : forms) {
            SCOPED_TRACE(name + " " + form);
            SourcePage src;
            ASSERT_TRUE(ParseSource(bytes, src));
            const LookPage want = Expected(src);
            Decoded d(bytes);
            const ShownPage shown = ScreenOf(d.host);
            int wrong = 0;
            auto fail = [&](int r, int c, const std::string& what) {
                if (++wrong <= 6) ADD_FAILURE() << "cell " << r + 1 << "," << c + 1 << ": " << what;
            };
            for (int r = 0; r < 24; ++r)
                for (int c = 0; c < 40; ++c) {
                    const Look& w = want[r][c];
                    const CeptCell& cell = d.cept.Cell(r + 1, c + 1);
                    const Shown& s = shown[r][c];
                    if (src[r][c].stored != 0) {
                        if (cell.fgPlus1 - 1 != w.fg) fail(r, c, "fg " + std::to_string(cell.fgPlus1 - 1));
                        if (cell.bgPlus1 - 1 != w.bg) fail(r, c, "bg " + std::to_string(cell.bgPlus1 - 1));
                        if (((cell.attr & AttrMosaic) != 0) != w.mosaic) fail(r, c, "mosaic flag");
                        if (((cell.attr & AttrSeparated) != 0) != w.separated) fail(r, c, "separated flag");
                    }
                    if (!w.drawn) {
                        if (s.glyph != ' ' || s.bg != Pal(0)) fail(r, c, "drawn in a lower row");
                        continue;
                    }
                    if (!w.known) continue;
                    // A short CR LF row leaves its end as the page clear drew it.
                    const int bg = src[r][c].stored == 0 ? 0 : w.bg;
                    if (s.glyph != w.glyph) fail(r, c, "glyph " + std::to_string(s.glyph) + " for " + std::to_string(w.glyph));
                    if (s.bg != Pal(bg)) fail(r, c, "background");
                    if (w.glyph != ' ' && s.fg != Pal(w.fg)) fail(r, c, "text colour");
                }
        }
}

struct ChosenCell {
    const char* page;
    int row, col;
    int glyph;
    int fg, bg;  // palette indexes; fg is not looked at for a space
    const char* what;
};

// Cells picked by reading the pages' bytes against the description of the forms.
TEST_F(CeptFrames, ChosenCellsOfThePages) {
    const ChosenCell cells[] = {
        {"edittf-doubleheight-test", 2, 2, '<', 7, 0, "the message, drawn at normal height in its upper row"},
        {"edittf-doubleheight-test", 4, 3, 0xFF, 2, 0, "the solid green block"},
        {"edittf-doubleheight-test", 3, 3, ' ', 0, 0, "a lower half holding red mosaics, never drawn"},
        {"qtm-nightmail", 3, 40, ' ', 0, 0, "concealed at the row end"},
        {"qtm-nightmail", 2, 2, 'L', 5, 0, "magenta text"},
        {"casandro-index-de", 2, 9, 0x7D, 7, 0, "the German set's u-umlaut, not remapped"},
        {"casandro-index-de", 8, 3, '1', 4, 0, "red"},
        {"casandro-index-de", 9, 3, '2', 2, 0, "green"},
        {"casandro-index-de", 10, 3, '3', 1, 0, "blue"},
        {"b2-engtest", 1, 39, '0', 0, 0, "after alpha black: black on black"},
        {"b2-engtest", 5, 39, '0', 4, 0, "a colour after conceal shows the row number again"},
        {"b2-engtest", 2, 15, 'E', 14, 1, "yellow on the blue new background"},
        {"b2-engtest", 3, 15, ' ', 0, 0, "under the double-height title"},
        {"b2-engtest", 18, 3, 0x81, 7, 0, "separated white mosaic"},
        {"b2-engtest", 18, 7, 0x84, 14, 0, "separated yellow mosaic"},
        {"b2-engtest", 23, 4, ' ', 0, 0, "concealed text"},
        {"b2-engtest", 5, 8, ' ', 0, 0, "an attribute in text mode under hold: no held mosaic as a letter"},
        {"b2-engtest", 5, 11, ' ', 0, 0, "an attribute in text mode under hold: no held mosaic as a letter"},
        {"b2-engtest", 5, 27, ' ', 0, 0, "an attribute in text mode under hold: no held mosaic as a letter"},
        {"b2-engtest", 5, 28, ' ', 0, 0, "an attribute in text mode under hold: no held mosaic as a letter"},
        {"b2-engtest", 5, 29, ' ', 0, 0, "an attribute in text mode under hold: no held mosaic as a letter"},
        {"qtm-zztop", 11, 17, 0xFF, 14, 4, "held mosaic on the hold attribute"},
        {"qtm-zztop", 11, 18, 0xFF, 14, 0, "held across the black background"},
    };
    int checked = 0;
    for (const auto& k : cells) {
        auto it = pages.find(k.page);
        if (it == pages.end()) continue;
        for (const auto& [form, bytes] : it->second) {
            SCOPED_TRACE(std::string(k.page) + " " + form + " " + std::to_string(k.row) + "," +
                         std::to_string(k.col) + ": " + k.what);
            Decoded d(bytes);
            const Shown s = ScreenOf(d.host)[k.row - 1][k.col - 1];
            EXPECT_EQ(s.glyph, k.glyph);
            EXPECT_EQ(s.bg, Pal(k.bg));
            if (k.glyph != ' ') {
                EXPECT_EQ(s.fg, Pal(k.fg));
            }
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);

    auto it = pages.find("edittf-doubleheight-test");
    if (it != pages.end()) {
        Decoded d(it->second.at(""));
        for (int r = 2; r <= 12; r += 2) EXPECT_GT(d.cept.Row(r).doubleHeight, 0) << r;
        for (int r = 3; r <= 13; r += 2) EXPECT_LT(d.cept.Row(r).doubleHeight, 0) << r;
        EXPECT_EQ(d.cept.Row(14).doubleHeight, 0);
    }
}

TEST_F(CeptFrames, RenderToPngWhenAsked) {
    const QString out = qEnvironmentVariable("ZZ_CEPT_PNG_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "set ZZ_CEPT_PNG_DIR to write the pages as PNG";
    for (const auto& [name, forms] : pages)
        for (const auto& [form, bytes] : forms) {
            Decoded d(bytes);
            const QString file = QDir(out).filePath(QString::fromStdString(name + (form.empty() ? "" : "." + form)) + ".png");
            EXPECT_TRUE(d.host.image.Image().scaled(d.host.image.Image().size() * 2).save(file));
        }
    FakeHost host;
    Cept cept(host);
    cept.CeptReset();
    cept.CeptWelcome(0);
    EXPECT_TRUE(host.image.Image().scaled(host.image.Image().size() * 2).save(QDir(out).filePath("welcome.png")));
}

}  // namespace
}  // namespace zuduze::test
