// Reveal, the page picture and replay in the main window: what is drawn,
// what is stored, and stepping through the frames of a file off line.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "cept/cept.h"
#include "app/keymap.h"
#include "app/render.h"
#include "store/capture.h"
#include "store/page_picture.h"
#include "tests/tty_fixture.h"
#include "vt100/vt100.h"

namespace zuduze::test {
namespace {

// Row 1: alpha red, new background (red bar); row 2: text, then concealed text.
const std::string kConcealPage = std::string("\f") + "\x1b" "A\x1b]Bar\r\n" + "Open \x1bXsecret\r\n" + "\x1bHFlash\x1bXhid";

// "" when the pictures match pixel for pixel, else where they first differ.
std::string Difference(const QImage& a0, const QImage& b0) {
    const QImage a = a0.convertToFormat(QImage::Format_RGB32), b = b0.convertToFormat(QImage::Format_RGB32);
    if (a.size() != b.size())
        return "sizes " + std::to_string(a.width()) + "x" + std::to_string(a.height()) + " and " +
               std::to_string(b.width()) + "x" + std::to_string(b.height());
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if ((a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF))
                return "pixel " + std::to_string(x) + "," + std::to_string(y);
    return "";
}

class PageToolsTest : public TtyTest {
protected:
    TTY& StartReplay(const std::string& bytes, bool vt100 = false) {
        TTY& w = Make();
        w.Load(false);
        w.replay.Start(LoadReplayFrames(bytes, vt100));
        Pump(20);
        return w;
    }
    void Alt(int key, int shift = 4) {
        tty_->keys.KeyDown(vk::Alt, 0);
        tty_->keys.KeyDown(key, shift);
        Pump(20);
    }
    std::string Status() const { return tty_->statusLine.Label1->text().toStdString(); }
    std::string Page() {
        int16_t mode = 8;
        std::string page = "memo";
        tty_->DecoderWrite(mode, page);
        return page;
    }
    // The memo record of the page on the screen without its date line.
    std::string MemoRecordNow() {
        const QString path = QString::fromStdString(Dir() + "/zuduze.mem");
        QFile::remove(path);
        tty_->keys.CaptureMemo();
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        std::string record = f.readAll().toStdString();
        record.erase(0, record.find('\r', 1));
        return record;
    }
};

TEST_F(PageToolsTest, RevealChangesOnlyTheConcealedCellsAndNothingStored) {
    TTY& w = StartReplay(kConcealPage);
    const QImage hidden = w.PagePicture();
    const std::string model = w.cept.PageText(1);
    const std::string memo = MemoRecordNow();

    Alt('R');
    EXPECT_EQ(Status(), "Rivela attivo");
    const QImage shown = w.PagePicture();
    ASSERT_EQ(shown.size(), hidden.size());
    const int cw = w.g.cellWidth, ch = w.g.cellHeight;
    int concealedThatChanged = 0;
    for (int r = 1; r <= 24; ++r)
        for (int c = 1; c <= 40; ++c) {
            const CeptCell& cell = w.cept.Cell(r, c);
            const bool concealedText = (cell.attr & AttrConceal) && cell.code > 0x20 && cell.code < 0x80;
            const QImage a = hidden.copy((c - 1) * cw, (r - 1) * ch, cw, ch);
            const QImage b = shown.copy((c - 1) * cw, (r - 1) * ch, cw, ch);
            if (concealedText)
                concealedThatChanged += a != b;
            else
                EXPECT_EQ(Difference(a, b), "") << "row " << r << " column " << c << " is not concealed";
        }
    EXPECT_EQ(concealedThatChanged, 9) << "\"secret\" and \"hid\"";
    EXPECT_EQ(w.cept.PageText(1), model);
    EXPECT_EQ(MemoRecordNow(), memo);

    // Revealed, concealed flashing text flashes: "hid" (row 3, columns 8-10) goes
    // with the tick's hidden phase and is back on the visible one.
    const auto hid = [&](const QImage& p) { return p.copy(7 * cw, 2 * ch, 3 * cw, ch); };
    w.Timer1.Tick();
    EXPECT_EQ(Difference(w.PagePicture(), shown), "");
    w.Timer1.Tick();
    EXPECT_NE(Difference(hid(w.PagePicture()), hid(shown)), "");
    w.Timer1.Tick();
    w.replay.First();
    EXPECT_TRUE(w.cept.reveal);
    EXPECT_EQ(Difference(w.PagePicture(), shown), "");

    Alt('R');
    EXPECT_EQ(Status(), "Rivela disattivo");
    EXPECT_EQ(Difference(w.PagePicture(), hidden), "");
}

TEST_F(PageToolsTest, RevealInVt100ShowsConcealedTextAndStoresNothing) {
    // Concealed after plain text and after inverse (where the text colour is the saved background).
    TTY& w = StartReplay("\x1b[2J\x1b[HOpen \x1b[8msecret\x1b[0m ok\r\n\x1b[7minv\x1b[8mhid\x1b[0m end", true);
    const QImage hidden = w.PagePicture();
    const std::string model = Page();
    Alt('R');
    EXPECT_EQ(Status(), "Rivela attivo");
    const QImage shown = w.PagePicture();
    ASSERT_EQ(shown.size(), hidden.size());
    const int cw = w.g.cellWidth, ch = w.g.cellHeight;
    int concealedThatChanged = 0;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 80; ++c) {
            const bool concealedText = w.vt.AttributeRow(r)[c] == '8' && w.vt.TextRow(r)[c] != ' ';
            const QImage a = hidden.copy(c * cw, r * ch, cw, ch), b = shown.copy(c * cw, r * ch, cw, ch);
            if (concealedText)
                concealedThatChanged += a != b;
            else
                EXPECT_EQ(Difference(a, b), "") << "row " << r << " column " << c << " is not concealed";
        }
    EXPECT_EQ(concealedThatChanged, 9) << "\"secret\" and \"hid\"";
    EXPECT_EQ(Page(), model);
    Alt('R');
    EXPECT_EQ(Status(), "Rivela disattivo");
    EXPECT_EQ(Difference(w.PagePicture(), hidden), "");
}

TEST_F(PageToolsTest, PictureIsTheTerminalAreaAtItsCellSize) {
    for (bool vt100 : {false, true}) {
        SCOPED_TRACE(vt100);
        TTY& w = StartReplay(vt100 ? "\x1b[2J\x1b[7m  " : kConcealPage, vt100);
        const QImage p = w.PagePicture();
        EXPECT_EQ(p.size(), QSize((vt100 ? 80 : 40) * w.g.cellWidth, 24 * w.g.cellHeight));
        // The first cell's middle: the red bar of row 1, or the inverse X's white cell.
        const QRgb wanted = vt100 ? w.Image().Image().pixel(1, w.g.screenTop + 1) : PaletteRgb(w.cept.Cell(1, 3).bgPlus1 - 1);
        const int x = vt100 ? 1 : 2 * w.g.cellWidth + 1;
        EXPECT_EQ(p.pixel(x, 1) & 0xFFFFFF, wanted & 0xFFFFFF);
        EXPECT_NE(p.pixel(x, 1) & 0xFFFFFF, PaletteRgb(w.g.backgroundIndex) & 0xFFFFFF) << "not the empty page around it";
    }
}

TEST_F(PageToolsTest, PictureHotKeySavesBesideTheMemoWithoutOverwriting) {
    TTY& w = StartReplay(kConcealPage);
    Alt('F', 5);
    EXPECT_EQ(Status(), kPictureSavedStatus);
    const QStringList saved = QDir(QString::fromStdString(Dir())).entryList({"zuduze-*.png"});
    ASSERT_EQ(saved.size(), 1);
    QImage back(QString::fromStdString(Dir()) + "/" + saved[0]);
    EXPECT_EQ(Difference(back, w.PagePicture()), "");
    Alt('F');  // without Shift: not a hot key
    EXPECT_EQ(QDir(QString::fromStdString(Dir())).entryList({"zuduze-*.png"}).size(), 1);

    const MemoTime t{2026, 12, 24, 10, 15, 0};
    const std::string memo = Dir() + "/zuduze.mem";
    const PictureResult first = SavePagePicture(w.PagePicture(), memo, [&] { return t; });
    const PictureResult second = SavePagePicture(w.PagePicture(), memo, [&] { return t; });
    EXPECT_EQ(first.path, Dir() + "/zuduze-20261224-101500.png");
    EXPECT_EQ(second.path, Dir() + "/zuduze-20261224-101500-2.png");
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(second.path)));
}

TEST_F(PageToolsTest, PictureThatCannotBeWrittenLeavesNothing) {
    TTY& w = StartReplay(kConcealPage);
    const std::string memo = Dir() + "/gone/zuduze.mem";
    const PictureResult r = SavePagePicture(w.PagePicture(), memo);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, kPictureFailedStatus);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Dir() + "/gone")));
    EXPECT_EQ(SavePagePicture(QImage(), Dir() + "/zuduze.mem").message, kPictureFailedStatus);
    EXPECT_TRUE(QDir(QString::fromStdString(Dir())).entryList({"*.png"}).isEmpty());
}

TEST_F(PageToolsTest, ReplayStepsThroughThreeFramesAndSendsNothing) {
    TTY& w = StartReplay("\fFRAME ONE\fFRAME TWO\fFRAME THREE");
    int sent = 0;
    w.keys.sendBuffered = [&](const std::string&) { ++sent; };
    w.keys.sendAtOnce = [&](const std::string&) { return ++sent, true; };
    struct Step {
        const char* what;
        std::function<void()> act;
        const char* frame;
        const char* status;
    } steps[] = {
        {"start", [] {}, "FRAME ONE", "Pagina 1 di 3"},
        {"Seg.", [&] { w.keys.SoftKeyClick(3); }, "FRAME TWO", "Pagina 2 di 3"},
        {"PgDn", [&] { w.keys.KeyDown(vk::PageDown, 0); }, "FRAME THREE", "Pagina 3 di 3"},
        {"PgDn at the end", [&] { w.keys.KeyDown(vk::PageDown, 0); }, "FRAME THREE", "Pagina 3 di 3"},
        {"PgUp", [&] { w.keys.KeyDown(vk::PageUp, 0); }, "FRAME TWO", "Pagina 2 di 3"},
        {"Prec.", [&] { w.keys.SoftKeyClick(2); }, "FRAME ONE", "Pagina 1 di 3"},
        {"Prec. at the start", [&] { w.keys.SoftKeyClick(2); }, "FRAME ONE", "Pagina 1 di 3"},
        {"Seg. twice, INDICE", [&] { w.keys.SoftKeyClick(3); w.keys.SoftKeyClick(3); w.keys.SoftKeyClick(0); },
         "FRAME ONE", "Pagina 1 di 3"},
        {"typing, INVIO, a cursor key", [&] { w.keys.KeyPress('x'); w.keys.SoftKeyClick(7); w.keys.KeyDown(vk::Down, 0); },
         "FRAME ONE", "Pagina 1 di 3"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        Pump();
        const std::string page = Page();
        EXPECT_EQ(page.substr(0, 40).find_last_not_of(' ') + 1, std::string(s.frame).size());
        EXPECT_EQ(page.rfind(s.frame, 0), 0u) << page.substr(0, 40);
        EXPECT_EQ(Status(), s.status);
    }
    EXPECT_EQ(sent, 0);
    EXPECT_TRUE(w.conn.sendBuffer.empty());
    Alt('C');
    EXPECT_FALSE(w.Timer6.Enabled()) << "no board is called";
    EXPECT_EQ(w.g.STprg, stprg::kIdle);
    // A repaint shows the frame, not the welcome page.
    w.Repaint();
    EXPECT_EQ(Page().rfind("FRAME ONE", 0), 0u);
}

TEST_F(PageToolsTest, ReplayOfAVt100CaptureSwitchesTheWindow) {
    const std::string capture =
        CaptureHeader({2026, 1, 2, 3, 4, 5}, Emulation::Vt100) + "\x1b[2J\x1b[HFIRST\x1b[2J\x1b[HSECOND";
    TTY& w = StartReplay(capture);
    EXPECT_EQ(w.g.emulation, Emulation::Vt100);
    EXPECT_EQ(Page().rfind("FIRST", 0), 0u);
    EXPECT_EQ(w.PagePicture().width(), 80 * w.g.cellWidth);
    w.keys.KeyDown(vk::PageDown, 0);
    EXPECT_EQ(Page().rfind("SECOND", 0), 0u);
    EXPECT_EQ(Status(), "Pagina 2 di 2");
}

// The renderer draws a frame as the window does: same face, cell and colours.
TEST_F(PageToolsTest, RenderedFrameEqualsTheWindowsPicture) {
    const QString frames = QStringLiteral(ZZ_SHARED_DIR "/frames");
    if (!QFileInfo::exists(frames)) GTEST_SKIP() << "no shared frames";
    struct Case {
        const char* file;
        bool reveal;
    } cases[] = {{"qtm-nightmail.cept", false}, {"qtm-nightmail.cept", true}, {"b2-engtest.raw8.cept", false},
                 {"casandro-index-de.crlf.cept", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.reveal ? " revealed" : ""));
        const std::string path = (frames + "/" + c.file).toStdString();
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        TTY& w = StartReplay(f.readAll().toStdString());
        if (c.reveal) Alt('R');
        const RenderResult r = RenderFrame({path, 1, w.WindowFontSize(), false, c.reveal, Dir()});
        ASSERT_EQ(r.status, 0) << r.message;
        EXPECT_EQ(Difference(r.image, w.PagePicture()), "");
        if (getenv("ZZ_DUMP")) { r.image.save("/tmp/zz_render.png"); w.PagePicture().save("/tmp/zz_window.png"); }
    }
}

// Run with QT_SCALE_FACTOR=2 (the dense-window CTest entry); skipped on a plain screen.
using DenseWindowPicture = PageToolsTest;

TEST_F(DenseWindowPicture, TakesEveryDevicePixel) {
    if (qGuiApp->devicePixelRatio() < 2) GTEST_SKIP() << "needs QT_SCALE_FACTOR=2";
    TTY& w = StartReplay(kConcealPage);
    const QImage p = w.PagePicture();
    EXPECT_EQ(p.size(), QSize(40 * w.g.cellWidth, 24 * w.g.cellHeight) * 2);
    EXPECT_EQ(p.devicePixelRatio(), 1.0) << "saved as the pixels it has";
    // The red bar from its first device pixel row, two device pixels per logical one.
    const QRgb red = PaletteRgb(w.cept.Cell(1, 3).bgPlus1 - 1) & 0xFFFFFF;
    EXPECT_EQ(p.pixel(2 * w.g.cellWidth, 0) & 0xFFFFFF, red) << "the bar starts at column 2";
    EXPECT_NE(p.pixel(2 * w.g.cellWidth - 1, 0) & 0xFFFFFF, red) << "column 1 is no bar";
}

TEST(RenderCommand, ExitStatusAndOneLineOnStderr) {
    const QString program = QCoreApplication::applicationDirPath() + "/../zuduze";
    if (!QFileInfo::exists(program)) GTEST_SKIP() << "program not built";
    QTemporaryDir dir;
    const QString frame = dir.path() + "/frames.cept", out = dir.path() + "/out.png";
    {
        QFile f(frame);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\fONE\fTWO");
    }
    struct Case {
        QStringList args;
        int status;
    } cases[] = {
        {{"--render", frame, "--png", out, "--frame", "2", "--size", "10"}, 0},
        {{"--render", frame}, 2},
        {{"--render", frame, "--png", out, "--frame", "3"}, 2},
        {{"--render", frame, "--png", out, "--frame", "0"}, 2},
        {{"--render", frame, "--png", out, "--size", "big"}, 2},
        {{"--render", frame, "--png", out, "--bogus"}, 2},
        {{"--render", dir.path() + "/missing.cept", "--png", out}, 1},
        {{"--render", frame, "--png", dir.path() + "/no/such/folder.png"}, 1},
        {{"--replay", dir.path() + "/missing.cept"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QFile::remove(out);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", dir.path());
        p.setProcessEnvironment(env);
        p.start(program, c.args);
        ASSERT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitCode(), c.status);
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        if (c.status == 0) {
            EXPECT_TRUE(err.isEmpty()) << err.toStdString();
            const QImage png(out);
            EXPECT_FALSE(png.isNull());
            const RenderResult here =
                RenderFrame({frame.toStdString(), 2, 10, false, false, QCoreApplication::applicationDirPath().toStdString()});
            EXPECT_EQ(Difference(png, here.image), "") << "frame 2 at 10 points";
        } else {
            EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
            EXPECT_FALSE(QFileInfo::exists(out));
        }
    }
}

}  // namespace
}  // namespace zuduze::test
