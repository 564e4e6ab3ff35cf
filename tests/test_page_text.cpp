// The copied text of a page: real and hand-made pages, each with the shapes a
// mouse makes, against expected text files in tests/copy (ZZ_WRITE_COPY=1
// writes them afresh, for review before they are committed).
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/page_text.h"
#include "cept/cept.h"
#include "screen/selection.h"
#include "tests/fake_host.h"
#include "vt100/vt100.h"

namespace zuduze::test {
namespace {

std::string ReadFile(const QString& path, bool* ok = nullptr) {
    QFile f(path);
    const bool opened = f.open(QIODevice::ReadOnly);
    if (ok) *ok = opened;
    const QByteArray b = opened ? f.readAll() : QByteArray();
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

// Mosaics contiguous and separated (blast-through capitals stay text), held
// mosaics over colour changes, "_" stored as "#", concealed text, a double-height
// row whose lower row holds text that is never shown.
const std::string kMosaics = std::string("\x0c") +
    "\x1bR!#\x7f\x35j AB\x1bZ!\x7f`\x1bY!\r\n"
    "\x1b^\x1bR\x7f\x1bQ\x1bS\x7f\x1b" "Atext\x1b_\x1bR5\x1bQ\r\n"
    "Price_10 \x1bXsecret\x1bGshown\r\n"
    "\x1bMDouble<&>\r\n"
    "hidden lower row\r\n"
    "last  words   here   \r\n";

const std::string kVt = std::string("\x1b[2J\x1b[H") + "Hello world\r\n" + "\x1b[1mbold\x1b[0m \x1b[8minvisible\x1b[0m end\r\n" +
                        "\x1b[7mreverse\x1b[0m <tag> & \x7f\r\n" + std::string(80, '=') + "\r\n" + "\x1b[4munder\x1b[0m";

struct Shape {
    const char* name;
    // Linear drag, rectangle drag, double click, triple click, or no selection.
    enum Kind { Page, Linear, Rectangle, Word, Row } kind;
    CellPos from, to;
};

const Shape kShapes[] = {
    {"page", Shape::Page, {}, {}},
    {"linear", Shape::Linear, {4, 1}, {11, 3}},
    {"linear-back", Shape::Linear, {11, 3}, {4, 1}},
    {"rectangle", Shape::Rectangle, {20, 0}, {2, 5}},
    {"word", Shape::Word, {12, 2}, {}},
    {"row", Shape::Row, {0, 5}, {}},
};

std::vector<CellSpan> SpansFor(const Shape& s, const PageGrid& page) {
    Selection sel;
    sel.SetPage(page.columns, page.rows);
    switch (s.kind) {
        case Shape::Page: return Selection::WholePage(page.columns, page.rows);
        case Shape::Linear:
        case Shape::Rectangle:
            sel.Start(s.from, s.kind == Shape::Linear ? Selection::Shape::Linear : Selection::Shape::Rectangle);
            sel.Extend(s.to);
            break;
        case Shape::Word: {
            CellPos a, b;
            WordAround(s.from, page.columns, [&](int c) { return page.At(c, s.from.row).ch != U' '; }, a, b);
            sel.Set(a, b, Selection::Shape::Linear);
            break;
        }
        case Shape::Row: sel.Set({0, s.from.row}, {page.columns - 1, s.from.row}, Selection::Shape::Linear); break;
    }
    return sel.Spans();
}

struct PageCase {
    const char* name;
    std::string source;  // bytes, or a file of the shared frames
    bool frame = false, vt = false, reveal = false;
};

PageGrid Decode(const PageCase& p, const std::string& bytes) {
    FakeHost host(p.vt ? 80 : 41);
    std::string text = bytes;
    int16_t mode = 1;
    if (p.vt) {
        Vt100 vt(host);
        vt.VtReset();
        vt.reveal = p.reveal;
        vt.VtWrite(mode, text);
        return ReadPage(vt, host.g);
    }
    Cept cept(host);
    cept.CeptReset();
    cept.reveal = p.reveal;
    cept.CeptWrite(mode, text);
    return ReadPage(cept, host.g);
}

TEST(CopyText, PagesBySelectionShapesGiveTheExpectedFiles) {
    const PageCase pages[] = {
        {"mosaics", kMosaics},
        {"mosaics-revealed", kMosaics, false, false, true},
        {"vt100", kVt, false, true},
        {"vt100-revealed", kVt, false, true, true},
        {"engtest", "b2-engtest.cept", true},
        {"engtest-revealed", "b2-engtest.cept", true, false, true},
        {"doubleheight", "edittf-doubleheight-test.cept", true},
        {"separated", "qtm-rio.cept", true},
        {"held", "b2-red.cept", true},
    };
    const QString dir = QStringLiteral(ZZ_SOURCE_DIR "/tests/copy/");
    const bool write = qEnvironmentVariableIsSet("ZZ_WRITE_COPY");
    bool framesMissing = false;
    for (const PageCase& p : pages) {
        bool ok = true;
        const std::string bytes =
            p.frame ? ReadFile(QStringLiteral(ZZ_SHARED_DIR "/frames/") + QString::fromLatin1(p.source.c_str()), &ok)
                    : p.source;
        if (!ok) {
            framesMissing = true;
            continue;
        }
        const PageGrid page = Decode(p, bytes);
        for (const Shape& s : kShapes) {
            // The real frames: the whole page and a block are enough to show each feature.
            if (p.frame && s.kind != Shape::Page && s.kind != Shape::Rectangle) continue;
            const QString file = dir + QString::fromLatin1(p.name) + QLatin1Char('-') + QString::fromLatin1(s.name) +
                                 QStringLiteral(".txt");
            const std::string got = PlainText(page, SpansFor(s, page));
            if (write) {
                QFile f(file);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << file.toStdString();
                f.write(got.data(), static_cast<qint64>(got.size()));
                continue;
            }
            bool have = false;
            const std::string want = ReadFile(file, &have);
            ASSERT_TRUE(have) << "missing " << file.toStdString();
            EXPECT_EQ(got, want) << p.name << " / " << s.name;
        }
    }
    if (framesMissing) GTEST_SKIP() << "no shared frames at " ZZ_SHARED_DIR "/frames; the hand-made pages passed";
}

TEST(CopyText, HtmlKeepsColoursAndEscapesMarkup) {
    const PageCase p{"vt100", kVt, false, true};
    const PageGrid page = Decode(p, p.source);
    Selection sel;
    sel.SetPage(page.columns, page.rows);
    sel.Set({0, 1}, {page.columns - 1, 2}, Selection::Shape::Linear);
    const QString html = HtmlText(page, sel.Spans());
    const std::string want = ReadFile(QStringLiteral(ZZ_SOURCE_DIR "/tests/copy/vt100-rows.html"));
    if (qEnvironmentVariableIsSet("ZZ_WRITE_COPY")) {
        QFile f(QStringLiteral(ZZ_SOURCE_DIR "/tests/copy/vt100-rows.html"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(html.toUtf8());
        return;
    }
    EXPECT_EQ(html.toStdString(), want);
}

}  // namespace
}  // namespace zuduze::test
