// The frame formats --replay and --render read besides raw streams: .tti
// files and edit.tf links against the raw streams of the same pages, pages
// written and read back, bad input, and the bounded read.
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

#include "app/render.h"
#include "store/edittf_link.h"
#include "store/frame_source.h"
#include "store/tti_file.h"

namespace zuduze {
namespace {

const std::string kFontDir = ZZ_SOURCE_DIR "/resources";
const QString kFrames = QStringLiteral(ZZ_SHARED_DIR "/frames");

// A hash written the slow way, from a string of bits: 7 per cell, rows 0-24.
std::string HashOf(const std::vector<std::string>& rows) {
    std::string bits;
    for (size_t r = 0; r < 25; ++r)
        for (size_t c = 0; c < 40; ++c) {
            const unsigned char code = r < rows.size() && c < rows[r].size() ? rows[r][c] : ' ';
            for (int b = 6; b >= 0; --b) bits += (code >> b) & 1 ? '1' : '0';
        }
    while (bits.size() % 6) bits += '0';
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    for (size_t i = 0; i < bits.size(); i += 6) out += alphabet[std::stoi(bits.substr(i, 6), nullptr, 2)];
    return out;
}

class Files {
public:
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = dir.path().toStdString() + "/" + name;
        QFile f(QString::fromStdString(path));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return path;
    }
    QTemporaryDir dir;
};

RenderResult Render(const std::string& file, int frame = 1) {
    RenderRequest r;
    r.file = file;
    r.frame = frame;
    r.size = 10;
    r.fontDir = kFontDir;
    r.background = 0;
    return RenderFrame(r);
}

QByteArray Png(const QImage& image) {
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    image.save(&b, "PNG");
    return bytes;
}

// The two files render to the same PNG, byte for byte.
void ExpectSamePicture(const std::string& a, int frameA, const std::string& b, int frameB = 1) {
    const RenderResult ra = Render(a, frameA), rb = Render(b, frameB);
    ASSERT_EQ(ra.status, 0) << ra.message;
    ASSERT_EQ(rb.status, 0) << rb.message;
    EXPECT_TRUE(Png(ra.image) == Png(rb.image));
}

TEST(FrameFormats, SmallTtiFilesAndLinksDrawAsTheirRawStreams) {
    const std::string hello = HashOf({"Hello", "\x01" "red\x1d\x04" "blue"});
    struct Case {
        const char* what;
        std::string file;
        int frame;
        std::string raw;  // what a board would send for the same page
    } cases[] = {
        {"7-bit form with ESC", "OL,1,\x1b" "Ared\x1b" "D blue\x1b]\x1b" "Gbar\r\n", 1,
         "\f\x1b" "Ared\x1b" "D blue\x1b]\x1b" "Gbar" + std::string(25, ' ')},
        {"raw 8-bit form", std::string("OL,1,\x01red\x04 blue\x1d\x07" "bar\r\n"), 1,
         "\f\x1b" "Ared\x1b" "D blue\x1b]\x1b" "Gbar" + std::string(25, ' ')},
        {"high bit form, characters too", "OL,1,\x81red\x84 blue\x9d\x87\xe2\xe1r\r\n", 1,
         "\f\x1b" "Ared\x1b" "D blue\x1b]\x1b" "Gbar" + std::string(25, ' ')},
        {"mosaics and hold", "OL,3,\x1bQ\x1b^\x7f\x1bS\x7f\x1b_x\r\n", 1, "\f\r\n\r\n\x1bQ\x1b^\x7f\x1bS\x7f\x1b_x"},
        {"row 0, packets and row 99 are not drawn",
         "DE,test\r\nPN,10000\r\nOL,0,HEADER 100\r\nOL,2,two\r\nOL,26,xx\r\nOL,99,zz\r\nOL,x,bad\r\n", 1, "\f\r\ntwo"},
        {"the last OL of a row counts, long rows are cut",
         "OL,1,old\nOL,1," + std::string(2000, 'A') + "\nOL,2,B\n", 1, "\f" + std::string(40, 'A') + "B"},
        {"every command of the format read past, LF line ends",
         "DE,d\nPN,10000\nSC,0000\nPS,8000\nCT,8,T\nCY,1\nFL,100,200,300,400,8ff,100\nRE,0\nOL,24,last\n", 1,
         "\f" + std::string(23 * 40, ' ') + "last"},
        {"subpages in order: PN starts the next page", "PN,10000\r\nOL,1,one\r\nPN,10001\r\nOL,1,two\r\n", 2,
         "\ftwo"},
        {"edit.tf link", "https://edit.tf/#0:" + hello + "\n", 1,
         "\fHello" + std::string(35, ' ') + "\x1b" "Ared\x1b]\x1b" "Dblue" + std::string(30, ' ')},
        {"zxnet link with its metadata field", "https://zxnet.co.uk/teletext/editor/#0:" + hello + ":PN=100:SC=0", 1,
         "\fHello" + std::string(35, ' ') + "\x1b" "Ared\x1b]\x1b" "Dblue" + std::string(30, ' ')},
        {"bare hashes, one a line after a blank one; a 24-row hash",
         "\r\n#0:" + hello + "\r\n\n0:" + hello.substr(0, 1120) + "\n", 2,
         "\fHello" + std::string(35, ' ') + "\x1b" "Ared\x1b]\x1b" "Dblue" + std::string(30, ' ')},
        {"a short hash leaves the rest blank", "#0:" + hello.substr(0, 6), 1, "\fHello"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Files files;
        ExpectSamePicture(files.Write("page", c.file), c.frame, files.Write("raw", c.raw));
    }
}

// The shared frames as the page grids they were made from.
std::vector<std::vector<uint8_t>> GridOf(const std::string& cept) {
    std::vector<std::vector<uint8_t>> rows(24, std::vector<uint8_t>(40, 0x20));
    size_t cell = 0;
    for (size_t i = 1; i < cept.size() && cell < 960; ++i, ++cell) {
        uint8_t c = static_cast<uint8_t>(cept[i]);
        if (c == 0x1B && i + 1 < cept.size()) c = static_cast<uint8_t>(cept[++i] - 0x40);
        rows[cell / 40][cell % 40] = c;
    }
    return rows;
}

std::string TtiOf(const std::vector<std::vector<uint8_t>>& rows, int form) {
    std::string out = "DE,from a shared frame\r\nPN,10000\r\nSC,0000\r\nPS,8000\r\nOL,0,P100 HEADER\r\n";
    for (size_t r = 0; r < rows.size(); ++r) {
        out += "OL," + std::to_string(r + 1) + ",";
        for (const uint8_t c : rows[r]) {
            if (c >= 0x20) {
                out += static_cast<char>(form == 2 ? c | 0x80 : c);
            } else if (form == 0 || c == 0x0D || c == 0x0A || c == 0x1B) {
                out += std::string("\x1b") + static_cast<char>(c + 0x40);  // a line end or ESC cannot go raw
            } else {
                out += static_cast<char>(form == 1 ? c : c | 0x80);
            }
        }
        out += "\r\n";
    }
    return out;
}

TEST(FrameFormats, PagesOfRealFramesAsTtiAndLinksDrawAsTheirRawStreams) {
    if (!QFileInfo::exists(kFrames)) GTEST_SKIP() << "no shared frames";
    for (const char* name : {"b2-engtest", "qtm-rio", "qtm-nightmail", "edittf-splash-original", "casandro-space-art"}) {
        SCOPED_TRACE(name);
        const std::string cept = (kFrames + "/" + name + ".cept").toStdString();
        QFile f(QString::fromStdString(cept));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const auto grid = GridOf(f.readAll().toStdString());
        std::vector<std::string> rows;
        for (const auto& r : grid) rows.emplace_back(r.begin(), r.end());
        Files files;
        for (int form : {0, 1, 2}) {
            SCOPED_TRACE("form " + std::to_string(form));
            ExpectSamePicture(cept, 1, files.Write("page.tti", TtiOf(grid, form)));
        }
        ExpectSamePicture(cept, 1, files.Write("links", "http://edit.tf/#0:" + HashOf(rows)));
    }
}

TEST(FrameFormats, APageWrittenAndReadBackDrawsTheSame) {
    if (!QFileInfo::exists(kFrames)) GTEST_SKIP() << "no shared frames";
    for (const char* name : {"b2-engtest.cept", "b2-engtest.raw8.cept", "qtm-zztop.cept", "qtm-klf.cept",
                             "casandro-space-art.cept", "edittf-doubleheight-test.cept"}) {
        SCOPED_TRACE(name);
        const std::string cept = (kFrames + "/" + name).toStdString();
        const RenderResult first = Render(cept);
        ASSERT_EQ(first.status, 0) << first.message;
        ASSERT_TRUE(first.prestel);
        Files files;
        const std::string tti = files.Write("page.tti", WriteTti(first.page, "zuduze"));
        const std::string link = files.Write("link", EdittfLink(first.page));
        ExpectSamePicture(cept, 1, tti);
        ExpectSamePicture(cept, 1, link);
        // And once more round: the page itself is unchanged.
        EXPECT_EQ(Render(tti).page, first.page);
        EXPECT_EQ(EdittfLink(Render(link).page), EdittfLink(first.page));
    }
    // Black foreground is said in the link's nybble.
    PageCells black;
    black.rows[0][0] = 0x10;
    EXPECT_EQ(EdittfLink(black).substr(0, 19), "https://edit.tf/#8:");
    EXPECT_EQ(EdittfLink(PageCells()).substr(0, 19), "https://edit.tf/#0:");
    EXPECT_EQ(EdittfLink(PageCells()).size(), 19 + kEdittfHashChars);
}

TEST(FrameFormats, BadInputGivesOneLineOrAFrameFromWhatIsValid) {
    std::string binary = "PN,";
    for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 7919) & 0xFF);
    std::string manyOl;
    for (int i = 0; i < 10000; ++i) manyOl += "OL," + std::to_string(1 + i % 24) + ",row " + std::to_string(i) + "\r\n";
    struct Case {
        const char* what;
        std::string file;
        int status;       // 0: frames come
        size_t frames;
        const char* says;  // a piece of the message
    } cases[] = {
        {"10,000 OL lines", manyOl, 0, 1, ""},
        {"rows of 2,000 characters", "OL,1," + std::string(2000, 'x') + "\r\nOL,2," + std::string(2000, '\x1b'), 0, 1, ""},
        {"an OL row number 99", "OL,99,nowhere\r\nOL,5,here", 0, 1, ""},
        {"a hash that is not base64", "https://edit.tf/#0:QUJD$%^", 2, 0, "base64"},
        {"a hash that decodes short", "#0:QUJD", 0, 1, ""},
        {"a link of 1 MB", "https://edit.tf/#0:" + std::string(1 << 20, 'A'), 2, 0, "troppo lungo"},
        {"a line that is no link after a link", "#0:QUJD\nsomething else\n", 2, 0, "riga 2"},
        {"a binary file that starts with PN,", binary, 2, 0, "non e' una riga"},
        {"a .tti file with a line of its own", "DE,x\r\nhello\r\n", 2, 0, "riga 2"},
        {"too many pages", [] {
             std::string s;
             for (size_t i = 0; i <= kMaxTeletextPages; ++i) s += "PN,10000\n";
             return s;
         }(), 2, 0, "pagine"},
        {"raw bytes that look like neither", "P\fN,\x1b" "Atext", 0, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FrameSource s = FramesOfBytes(c.file, false, "f");
        EXPECT_EQ(s.status, c.status) << s.message;
        EXPECT_EQ(s.frames.Count(), c.frames);
        EXPECT_EQ(s.message.find('\n'), std::string::npos);
        EXPECT_NE(s.message.find(c.says), std::string::npos) << s.message;
        if (c.status != 0) {
            EXPECT_EQ(s.message.rfind("f: ", 0), 0u) << "names the file";
        }
    }
    EXPECT_EQ(FramesOfBytes("OL,1,x", true, "f").status, 2) << "--vt100 has no meaning for a .tti page";
}

TEST(FrameFormats, ReadingStopsAtItsLimit) {
    QTemporaryDir dir;
    const std::string sparse = dir.path().toStdString() + "/sparse";
    {
        QFile f(QString::fromStdString(sparse));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(qint64{2} << 30));  // 2 GB, no block on disk
    }
    for (const std::string& path : {sparse, std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        if (!QFileInfo::exists(QString::fromStdString(path))) continue;
        const FrameSource s = LoadFrameSource(path, false);
        EXPECT_EQ(s.status, 2);
        EXPECT_NE(s.message.find("64 MB"), std::string::npos) << s.message;
        EXPECT_EQ(s.frames.Count(), 0u);
    }
    const std::string justUnder = dir.path().toStdString() + "/under";
    {
        QFile f(QString::fromStdString(justUnder));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(static_cast<qint64>(kMaxFrameFileBytes)));
    }
    const FrameSource full = LoadFrameSource(justUnder, false);
    EXPECT_EQ(full.status, 0) << full.message;
    EXPECT_EQ(full.frames.Count(), 1u);
    EXPECT_EQ(full.frames.Bytes().size(), kMaxFrameFileBytes);
    const FrameSource folder = LoadFrameSource(dir.path().toStdString(), false);
    EXPECT_EQ(folder.status, 1);
    EXPECT_NE(folder.message.find("cartella"), std::string::npos) << folder.message;
    const FrameSource link = LoadFrameSource("https://edit.tf/#0:" + HashOf({"Hi"}), false);
    EXPECT_EQ(link.status, 0) << link.message;
    EXPECT_EQ(link.frames.Count(), 1u);
}

}  // namespace
}  // namespace zuduze
