// Reveal, double height, the page picture and replay in the main window: what is drawn,
// what is stored, and stepping through the frames of a file off line.
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include "cept/cept.h"
#include "app/keymap.h"
#include "app/render.h"
#include "net/recorder.h"
#include "store/capture.h"
#include "store/edittf_link.h"
#include "store/page_picture.h"
#include "store/tti_file.h"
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

RenderRequest Request(const std::string& file, int frame, float size, bool reveal, const std::string& fontDir,
                      int background) {
    RenderRequest r;
    r.file = file;
    r.frame = frame;
    r.size = size;
    r.reveal = reveal;
    r.fontDir = fontDir;
    r.background = background;
    return r;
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

// Row 2 double height from its start; row 3 has text of its own.
const std::string kTallPage = std::string("\f") + "Prima\r\n\x1bMTitolo\r\nsotto\r\nQuarta";

TEST_F(PageToolsTest, DoubleHeightDrawnOnAskAndRememberedOutsideTheCfg) {
    const auto readAll = [](const std::string& path) {
        QFile f(QString::fromStdString(path));
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("(none)");
    };
    TTY& w = StartReplay(kTallPage);
    const QImage flat = w.PagePicture();
    const std::string model = w.cept.PageText(1);
    const std::string cfg = readAll(Dir() + "/zuduze.cfg");

    Alt('H');
    EXPECT_EQ(Status(), "Doppia altezza attiva");
    const QImage tall = w.PagePicture();
    ASSERT_EQ(tall.size(), flat.size());
    const int ch = w.g.cellHeight;
    const auto rows = [&](const QImage& p, int first, int n) { return p.copy(0, (first - 1) * ch, p.width(), n * ch); };
    // Only the pair changes: the title over both rows, "sotto" gone.
    EXPECT_EQ(Difference(rows(tall, 1, 1), rows(flat, 1, 1)), "");
    EXPECT_EQ(Difference(rows(tall, 4, 21), rows(flat, 4, 21)), "");
    EXPECT_NE(Difference(rows(tall, 2, 1), rows(flat, 2, 1)), "");
    EXPECT_NE(Difference(rows(tall, 3, 1), rows(flat, 3, 1)), "");
    EXPECT_EQ(w.cept.PageText(1), model);
    EXPECT_NE(readAll(Dir() + "/zuduze.settings").find("prestel.double_height=1"), std::string::npos);
    EXPECT_EQ(readAll(Dir() + "/zuduze.cfg"), cfg);

    // The next run starts with it on; off again, the page is as designed.
    TTY& again = StartReplay(kTallPage);
    EXPECT_EQ(Difference(again.PagePicture(), tall), "");
    Alt('H');
    EXPECT_EQ(Status(), "Doppia altezza disattiva");
    EXPECT_EQ(Difference(again.PagePicture(), flat), "");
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
    const QImage flashShown = w.PagePicture();
    // Taken in the phase that hides "Flash": the picture still shows it.
    w.Timer1.Tick();
    w.Timer1.Tick();
    ASSERT_NE(Difference(w.PagePicture(), flashShown), "");
    Alt('F', 5);
    const QStringList saved = QDir(QString::fromStdString(Dir())).entryList({"zuduze-*.png"});
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(Status(), std::string(kPictureSavedStatus) + ": " + saved[0].toStdString());
    QImage back(QString::fromStdString(Dir()) + "/" + saved[0]);
    EXPECT_EQ(Difference(back, flashShown), "");
    EXPECT_EQ(Difference(back, w.PagePicture()), "") << "the window shows what was saved";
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
        {"a message", [&] { Alt('V'); }, "FRAME ONE", nullptr},
        {"a repaint", [&] { w.Repaint(); }, "FRAME ONE", "Pagina 1 di 3"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        Pump();
        const std::string page = Page();
        EXPECT_EQ(page.substr(0, 40).find_last_not_of(' ') + 1, std::string(s.frame).size());
        EXPECT_EQ(page.rfind(s.frame, 0), 0u) << page.substr(0, 40);
        if (s.status) {
            EXPECT_EQ(Status(), s.status);
        }
        // The message's time is up: the page indicator stays.
        w.Timer8.Tick();
        EXPECT_EQ(Status(), ReplayStatus(w.replay.Index(), 3));
    }
    EXPECT_FALSE(w.topBar.Command2->isEnabled()) << "Conn is greyed off line";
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
    w.Timer8.Tick();
    EXPECT_EQ(Status(), "Pagina 2 di 2");
}

// While recording, or after its write failed, the plain status line says so,
// and a message gives way to it when its time is up.
TEST_F(PageToolsTest, StatusLineRestsOnRecordingAndItsFailure) {
    TTY& w = Make();
    w.Load(false);
    Recorder& rec = w.conn.recorder;
    const QString cap = QString::fromStdString(Dir() + "/zuduze.cap");
    const auto failed = [&] { return std::string(kRecordingFailedStatus) + " (" + rec.failure + ")"; };
    struct Step {
        const char* what;
        std::function<void()> act;
        std::function<std::string()> now, atRest;  // now: null for any message
    } steps[] = {
        {"on", [&] { Alt('G'); }, [] { return kRecordingOnStatus; }, [] { return kRecordingOnStatus; }},
        {"a message", [&] { Alt('V'); }, nullptr, [] { return kRecordingOnStatus; }},
        {"off", [&] { Alt('G'); }, [] { return kRecordingOffStatus; }, [] { return ""; }},
        {"on, the file's place taken by a folder",
         [&] {
             ASSERT_TRUE(QDir().mkdir(cap));
             Alt('G');
             rec.Received("pagina", Emulation::Prestel);
             rec.Flush();
         },
         failed, failed},
        {"a message after the failure", [&] { Alt('V'); }, nullptr, failed},
        {"on again", [&] {
             QDir().rmdir(cap);
             Alt('G');
         },
         [] { return kRecordingOnStatus; }, [] { return kRecordingOnStatus; }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        if (s.now) {
            EXPECT_EQ(Status(), s.now());
        }
        w.Timer8.Tick();
        EXPECT_EQ(Status(), s.atRest());
    }
    EXPECT_FALSE(rec.failure.empty()) << "the reason is named";
}

TEST_F(PageToolsTest, ReplayShowsEachFrameInTheEmulationItWasReceivedIn) {
    const std::string capture = CaptureHeader({2026, 1, 2, 3, 4, 5}, Emulation::Prestel) + "\fPRESTEL" +
                                CaptureEmulationRecord(Emulation::Vt100) + "\x14\x1b[2J\x1b[HANSI" +
                                CaptureEmulationRecord(Emulation::Prestel) + "\fAGAIN";
    TTY& w = StartReplay(capture);
    struct Step {
        std::function<void()> act;
        Emulation emulation;
        const char* frame;
    } steps[] = {
        {[] {}, Emulation::Prestel, "PRESTEL"},
        {[&] { w.keys.KeyDown(vk::PageDown, 0); }, Emulation::Vt100, "ANSI"},
        {[&] { w.keys.KeyDown(vk::PageDown, 0); }, Emulation::Prestel, "AGAIN"},
        {[&] { w.keys.KeyDown(vk::PageUp, 0); }, Emulation::Vt100, "ANSI"},
        {[&] { w.keys.SoftKeyClick(0); }, Emulation::Prestel, "PRESTEL"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.frame);
        s.act();
        Pump(20);
        EXPECT_EQ(w.g.emulation, s.emulation);
        EXPECT_EQ(w.PagePicture().width(), Traits(s.emulation).columns * w.g.cellWidth);
        EXPECT_EQ(Page().rfind(s.frame, 0), 0u) << Page().substr(0, 40);
    }
}

TEST_F(PageToolsTest, ExportHotKeySavesTheTtiBesideTheMemoAndCopiesTheLink) {
    const QString frames = QStringLiteral(ZZ_SHARED_DIR "/frames");
    std::string page = kConcealPage;
    if (QFileInfo::exists(frames)) {
        QFile f(frames + "/qtm-zztop.cept");
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        page = f.readAll().toStdString();
    }
    TTY& w = StartReplay(page);
    Alt('E', 5);
    EXPECT_EQ(Status(), kPageExportedStatus);
    const QStringList saved = QDir(QString::fromStdString(Dir())).entryList({"zuduze-*.tti"});
    ASSERT_EQ(saved.size(), 1);
    EXPECT_TRUE(QRegularExpression("^zuduze-\\d{8}-\\d{6}\\.tti$").match(saved[0]).hasMatch()) << saved[0].toStdString();
    const std::string tti = (QString::fromStdString(Dir()) + "/" + saved[0]).toStdString();
    const std::string link = QGuiApplication::clipboard()->text().toStdString();
    EXPECT_EQ(link.rfind("https://edit.tf/#", 0), 0u) << link;
    // Both draw the page on the screen, pixel for pixel.
    for (const std::string& file : {tti, link}) {
        const RenderResult r = RenderFrame(Request(file, 1, w.WindowFontSize(), false, Dir(), w.g.backgroundIndex));
        ASSERT_EQ(r.status, 0) << r.message;
        EXPECT_EQ(Difference(r.image, w.PagePicture()), "") << file.substr(0, 40);
    }
    Alt('E', 5);
    EXPECT_EQ(QDir(QString::fromStdString(Dir())).entryList({"zuduze-*.tti"}).size(), 2) << "never over another";

    TTY& v = StartReplay("\x1b[2JANSI", true);
    (void)v;
    QGuiApplication::clipboard()->clear();
    Alt('E', 5);
    EXPECT_EQ(Status(), kPageExportNotPrestelStatus);
    EXPECT_EQ(QDir(QString::fromStdString(Dir())).entryList({"zuduze-*.tti"}).size(), 2);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
}

TEST_F(PageToolsTest, RenderTakesTheSavedScreenColoursElseBlack) {
    const std::string frame = Dir() + "/page.cept", cfg = Dir() + "/saved.cfg";
    {
        QFile f(QString::fromStdString(frame));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\fplain");
    }
    auto corner = [&](const std::string& config, int background) {
        RenderRequest r = Request(frame, 1, 10.5f, false, Dir(), background);
        r.configPath = config;
        const RenderResult out = RenderFrame(r);
        EXPECT_EQ(out.status, 0) << out.message;
        return out.image.pixel(out.image.width() - 1, out.image.height() - 1) & 0xFFFFFF;
    };
    const QRgb black = PaletteRgb(0) & 0xFFFFFF, grey = PaletteRgb(7) & 0xFFFFFF;
    const auto writeConfig = [&](const char* line) {
        QFile f(QString::fromStdString(cfg));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(line);
    };
    EXPECT_EQ(corner(cfg, -1), black) << "no configuration";
    writeConfig("0010" "70012");  // grey background saved
    EXPECT_EQ(corner(cfg, -1), grey);
    EXPECT_EQ(corner(cfg, 0), black) << "--background black wins";
    writeConfig("0010" "00012");
    EXPECT_EQ(corner(cfg, -1), black);
    EXPECT_EQ(corner(cfg, 7), grey) << "--background grey wins";
    writeConfig("0010" "90012");  // out of range: grey, as the window corrects it
    EXPECT_EQ(corner(cfg, -1), grey);
    writeConfig("7");  // too short for a setting: read, and left alone
    EXPECT_EQ(corner(cfg, -1), black);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(cfg))) << "rendering never changes the user's files";
}

// The renderer draws a frame as the window does: same face, cell and colours.
TEST_F(PageToolsTest, RenderedFrameEqualsTheWindowsPicture) {
    const QString frames = QStringLiteral(ZZ_SHARED_DIR "/frames");
    if (!QFileInfo::exists(frames)) GTEST_SKIP() << "no shared frames";
    struct Case {
        const char* file;
        bool reveal;
        bool tall = false;  // Alt+H in the window, --double-height for the renderer
    } cases[] = {{"qtm-nightmail.cept", false},          {"qtm-nightmail.cept", true},
                 {"b2-engtest.raw8.cept", false},        {"casandro-index-de.crlf.cept", false},
                 {"b2-engtest.raw8.cept", false, true}, {"edittf-doubleheight-test.cept", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.reveal ? " revealed" : "") + (c.tall ? " tall" : ""));
        const std::string path = (frames + "/" + c.file).toStdString();
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        TTY& w = StartReplay(f.readAll().toStdString());
        if (c.reveal) Alt('R');
        if (c.tall) Alt('H');
        RenderRequest request = Request(path, 1, w.WindowFontSize(), c.reveal, Dir(), w.g.backgroundIndex);
        request.doubleHeight = c.tall;
        const RenderResult r = RenderFrame(request);
        ASSERT_EQ(r.status, 0) << r.message;
        EXPECT_EQ(Difference(r.image, w.PagePicture()), "");
        if (c.tall) Alt('H');  // the setting outlives the window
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

TEST(RenderCommand, LinkAndTtiOfAFrameOrOfALinkGiven) {
    const QString program = QCoreApplication::applicationDirPath() + "/../zuduze";
    if (!QFileInfo::exists(program)) GTEST_SKIP() << "program not built";
    QTemporaryDir dir;
    const QString frame = dir.path() + "/frames.cept", tti = dir.path() + "/out.tti";
    {
        QFile f(frame);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\fONE\f\x1b" "ATWO");
    }
    auto run = [&](const QStringList& args, int status) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", dir.path());
        p.setProcessEnvironment(env);
        p.start(program, args);
        EXPECT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitCode(), status) << p.readAllStandardError().toStdString();
        return p.readAllStandardOutput().toStdString();
    };
    const std::string link = run({"--render", frame, "--frame", "2", "--link", "--tti", tti}, 0);
    ASSERT_EQ(link.rfind("https://edit.tf/#0:", 0), 0u) << link;
    EXPECT_EQ(link.size(), 19 + kEdittfHashChars + 1) << "one line";
    QFile written(tti);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const TtiRead back = ReadTti(written.readAll().toStdString(), 2);
    ASSERT_TRUE(back.ok) << back.message;
    ASSERT_EQ(back.pages.size(), 1u);
    EXPECT_EQ(back.pages[0].rows[0][0], 0x01) << "alpha red";
    EXPECT_EQ(std::string(back.pages[0].rows[0].begin() + 1, back.pages[0].rows[0].begin() + 4), "TWO");
    // The link itself in place of a file gives the same page back.
    EXPECT_EQ(run({"--render", QString::fromStdString(link.substr(0, link.size() - 1)), "--link"}, 0), link);
    const QString vt = dir.path() + "/vt.cap";
    {
        QFile f(vt);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(CaptureHeader({2026, 1, 2, 3, 4, 5}, Emulation::Vt100) + "\x1b[2Jansi"));
    }
    run({"--render", vt, "--link"}, 2);  // no Prestel page to give
}

// Every refusal is one line of the program's own, before any window opens;
// Qt has nothing to add, not even without a runtime folder.
TEST(RenderCommand, ExitStatusAndOneLineOnStderr) {
    const QString program = QCoreApplication::applicationDirPath() + "/../zuduze";
    if (!QFileInfo::exists(program)) GTEST_SKIP() << "program not built";
    QTemporaryDir dir;
    const QString frame = dir.path() + "/frames.cept", single = dir.path() + "/one.cept", out = dir.path() + "/out.png";
    for (const auto& [path, bytes] : {std::pair{frame, "\fONE\f\x1bMTWO"}, std::pair{single, "\fONE"}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    struct Case {
        QStringList args;
        int status;
        float size;        // points, when status is 0
        const char* says;  // part of the line, when it fails
        bool tall = false;
        rlim_t fileLimit = RLIM_INFINITY;  // a small one is a full disk
    } cases[] = {
        // The background given, so a configuration beside the program cannot change the picture.
        {{"--render", frame, "--png", out, "--frame", "2", "--size", "10.5", "--background", "black"}, 0, 10.5f, ""},
        {{"--render", frame, "--png", out, "--frame", "2", "--size", "10.5", "--background", "black", "--double-height"},
         0,
         10.5f,
         "",
         true},
        {{"--render", frame, "--tti", dir.path() + "/no/such/folder.tti"}, 1, 0, ""},
        {{"--render", "https://edit.tf/#0:QUJD$$", "--png", out}, 2, 0, ""},
        {{"--render", frame, "--png", out, "--background", "pink"}, 2, 0, ""},
        {{"--render", "/dev/zero", "--png", out}, 2, 0, ""},
        // Glyphs come in whole pixels (14 and 15 at the offscreen 96 dpi): between them is refused.
        {{"--render", frame, "--png", out, "--size", "10.6"}, 2, 0, "--size 10.6: dimensione non disponibile, le piu' vicine sono 10.5 e 11.25"},
        {{"--render", frame}, 2, 0, "--render vuole --png"},
        {{"--render", frame, "--png", out, "--frame", "3"}, 2, 0, "pagina 3 inesistente (2 pagine)"},
        {{"--render", single, "--png", out, "--frame", "2"}, 2, 0, "pagina 2 inesistente (1 pagina)"},
        {{"--render", frame, "--png", out, "--frame", "0"}, 2, 0, "--frame"},
        {{"--render", frame, "--png", out, "--size", "big"}, 2, 0, "--size"},
        {{"--render", frame, "--png", out, "--bogus"}, 2, 0, "opzione sconosciuta: --bogus"},
        {{"--bogus"}, 2, 0, "opzione sconosciuta: --bogus"},
        {{"--frame", "2"}, 2, 0, "--frame va con --render"},
        {{"--size=14"}, 2, 0, "--size va con --render"},
        {{"--reveal"}, 2, 0, "--reveal va con --render"},
        {{"--vt100"}, 2, 0, "--vt100 va con --render o con --replay"},
        {{"--render", dir.path() + "/missing.cept", "--png", out}, 1, 0, "impossibile leggere"},
        {{"--render", dir.path(), "--png", out}, 1, 0, "e' una cartella"},
        {{"--render", frame, "--png", dir.path() + "/no/such/folder.png"}, 1, 0, "Impossibile scrivere"},
        {{"--replay", dir.path() + "/missing.cept"}, 1, 0, "impossibile leggere"},
        {{"--render", frame, "--png", out, "--frame", "2"}, 1, 0, "", false, 64},
        {{"--replay", dir.path()}, 1, 0, "e' una cartella"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString() + (c.fileLimit != RLIM_INFINITY ? ", disk full" : ""));
        QFile::remove(out);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("XDG_RUNTIME_DIR");  // as under runuser
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        const rlim_t limit = c.fileLimit;
        p.setChildProcessModifier([limit] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit r{limit, limit};
            ::setrlimit(RLIMIT_FSIZE, &r);
        });
        p.start(program, c.args);
        ASSERT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitCode(), c.status);
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        if (c.status == 0) {
            EXPECT_TRUE(err.isEmpty()) << err.toStdString();
            const QImage png(out);
            EXPECT_FALSE(png.isNull());
            RenderRequest request =
                Request(frame.toStdString(), 2, c.size, false, QCoreApplication::applicationDirPath().toStdString(), 0);
            request.doubleHeight = c.tall;
            EXPECT_EQ(Difference(png, RenderFrame(request).image), "") << "frame 2 at 10.5 points";
            request.doubleHeight = !c.tall;
            EXPECT_NE(Difference(png, RenderFrame(request).image), "") << "double height drawn as asked";
        } else {
            EXPECT_TRUE(err.startsWith("zuduze: ")) << err.toStdString();
            EXPECT_TRUE(err.contains(QString::fromUtf8(c.says))) << err.toStdString();
            EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
            EXPECT_FALSE(QFileInfo::exists(out));
        }
        EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
    }
}

}  // namespace
}  // namespace zuduze::test
