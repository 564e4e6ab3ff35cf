// Send-text window: the bytes of an upload block by block, the waits for the
// board, STOP, a dropped connection, failed writes, the file choices and the lists.
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>
#include <gtest/gtest.h>
#include <algorithm>
#include <sys/stat.h>

#include "vt100/vt100.h"
#include "cept/cept.h"
#include "dialogs/form13.h"
#include "dialogs/form14.h"
#include "tests/board_process.h"
#include "tests/test_connection_fixture.h"
#include "tests/test_dialogs_util.h"
#include "tests/tty_fixture.h"

namespace zuduze {
namespace {

// Stands in for the board: records each write and, unless told otherwise,
// answers it from the event loop as the data path does (a waiting upload goes on).
struct FakeBoard {
    Globals* g = nullptr;
    std::vector<std::string> received;
    std::vector<double> barAtWrite;  // the bar when each write went out
    int answers = 0;
    bool answering = true;
    bool failWrites = false;
    int forcedDisconnects = 0;
    std::function<void(size_t)> onWrite;  // after write n (0-based)

    void Attach(Form14& f) {
        f.send = [this, &f](const std::string& m) {
            if (failWrites) return 25062;  // reset by the peer
            EXPECT_EQ(static_cast<int>(received.size()), answers) << "written before the board answered";
            received.push_back(m);
            barAtWrite.push_back(f.Line2EndX());
            if (answering)
                QTimer::singleShot(1, [this] {
                    ++answers;
                    if (g->sendTextStop == 1) g->sendTextStop = 0;
                });
            if (onWrite) onWrite(received.size() - 1);
            return 0;
        };
        f.forcedDisconnect = [this] {
            ++forcedDisconnects;
            g->STprg = stprg::kIdle;
        };
    }
};

class Form14Test : public test::TtyTest {
protected:
    TTY& Connected(int16_t emulation = 0) {
        TTY& w = Make();
        w.Load(false);
        w.g.emulation = EmulationFromStored(emulation);
        w.g.STprg = stprg::kOpen;
        board.g = &w.g;
        return w;
    }
    std::string File(const std::string& name, const std::string& bytes) {
        const std::string path = Dir() + "/" + name;
        test::WriteBytes(path, bytes);
        return path;
    }
    // Picks the file as a user would and presses "&Invio".
    static void Send(Form14& f, const std::string& path) {
        const QFileInfo fi(QString::fromStdString(path));
        f.DirChange(fi.absolutePath());
        f.FileClick(fi.fileName());
        f.Command2->click();
    }
    static std::string Blanks(size_t n) { return std::string(n, ' '); }
    // Nothing received yet: each case of a loop starts from a new board.
    void ResetBoard(TTY& w) {
        board = FakeBoard();
        board.g = &w.g;
    }
    static bool RunFor(const std::function<bool()>& pred, int ms = 3000) {
        QElapsedTimer t;
        t.start();
        while (!pred() && t.elapsed() < ms) Pump(5);
        return pred();
    }
    FakeBoard board;
};

TEST_F(Form14Test, PrestelShortFileIsOneFinalBlock) {
    TTY& w = Connected();
    int16_t mode = 0;
    std::string clear = "\x0c";
    w.cept.CeptWrite(mode, clear);
    Form14 f(w);
    board.Attach(f);
    Send(f, File("breve.txt", "AB\rC"));
    EXPECT_EQ(board.received, (std::vector<std::string>{"AB" + Blanks(37) + "C\r"}));
    const std::string page = w.cept.PageText(1);
    EXPECT_EQ(page.substr(0, 3), "AB ");
    EXPECT_EQ(page.substr(40, 2), "C ");
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(w.g.sendTextStop, 0);
    EXPECT_TRUE(w.Timer5.Enabled());
    EXPECT_DOUBLE_EQ(f.Line2EndX(), Form14::kBarRight);
}

TEST_F(Form14Test, PrestelHundredLinesGoInBlocksOfFourteen) {
    TTY& w = Connected();
    std::string file;
    for (int i = 0; i < 100; ++i) file += "riga " + std::to_string(1000 + i).substr(1) + "XX\r\n";  // 10 + CR LF
    ASSERT_EQ(file.size(), 1200u);
    Form14 f(w);
    board.Attach(f);
    Send(f, File("cento.txt", file));
    auto line = [](int i) { return "riga " + std::to_string(1000 + i).substr(1) + "XX" + std::string(29, ' '); };
    std::vector<std::string> expected;
    for (int b = 0; b < 7; ++b) {
        std::string block;
        for (int i = 0; i < 14; ++i) block += line(b * 14 + i);
        expected.push_back(block + "_\r");
    }
    expected.push_back(line(98) + line(99) + "\r");
    EXPECT_EQ(board.received, expected);
    EXPECT_EQ(board.answers, 8);
    // The bar shows the bytes taken up to each answered block: it closes at the
    // 14th CR, so the LF after it counts with the next block.
    ASSERT_EQ(board.barAtWrite.size(), 8u);
    EXPECT_DOUBLE_EQ(board.barAtWrite[0], Form14::kBarLeft);
    for (size_t b = 1; b < 8; ++b)
        EXPECT_NEAR(board.barAtWrite[b], 120 + 4920.0 * (168.0 * b - 1) / 1200, 1e-6) << b;
    EXPECT_EQ(f.result(), QDialog::Accepted);
}

TEST_F(Form14Test, Vt100LinesAreEightyPositions) {
    TTY& w = Connected(1);
    int16_t mode = 0;
    std::string clear = "\x1b[2J\x1b[H";
    w.vt.VtWrite(mode, clear);
    Form14 f(w);
    EXPECT_EQ(f.LineWidth(), 80);
    EXPECT_EQ(f.BlockSize(), 1120);
    board.Attach(f);
    std::string file;
    for (int i = 0; i < 20; ++i) file += std::string(10, static_cast<char>('a' + i)) + "\r\n";
    Send(f, File("vt.txt", file));
    std::string first, last;
    for (int i = 0; i < 14; ++i) first += std::string(10, static_cast<char>('a' + i)) + Blanks(69);
    for (int i = 14; i < 20; ++i) last += std::string(10, static_cast<char>('a' + i)) + Blanks(69);
    EXPECT_EQ(board.received, (std::vector<std::string>{first + "_\r", last + "\r"}));
    EXPECT_EQ(w.vt.TextRow(0).substr(0, 11), "aaaaaaaaaa ");
}

TEST_F(Form14Test, ControlCharactersAndTheZeroByte) {
    struct Case {
        const char* name;
        std::string file;
        std::string sent;
    } cases[] = {
        {"tab and the LF of CR LF dropped, ESC kept without a position", "A\x1b" "BC\tD\r\n", "A\x1b" "BCD" + Blanks(35) + "\r"},
        {"high bytes pass when the file is not UTF-8", "\xE8\xFF\x80", "\xE8\xFF\x80\r"},
        {"a zero byte ends the data", std::string("AB\0CD\rEF", 8), "AB\r"},
        {"CR on the last position needs no blank", std::string(39, 'x') + "\rY", std::string(39, 'x') + "Y\r"},
        {"bytes below the blank", std::string("\x01\x02Z\x1f", 4), "Z\r"},
    };
    for (const Case& c : cases) {
        TTY& w = Connected();
        Form14 f(w);
        ResetBoard(w);
        board.Attach(f);
        Send(f, File("c.txt", c.file));
        EXPECT_EQ(board.received, (std::vector<std::string>{c.sent})) << c.name;
    }
}

// Line ends of every system, and UTF-8 text in the program's byte set.
TEST_F(Form14Test, LinuxTextFilesArriveAsTheyRead) {
    const std::string line = "AB" + Blanks(37);  // a line of two letters, filled to the next
    const std::string across = std::string(511, 'x') + "\r\nY";  // CR LF cut by the 512-byte read
    struct Case {
        const char* name;
        std::string file;
        std::string sent;
    } cases[] = {
        {"LF", "AB\nAB\nC", line + line + "C\r"},
        {"CR LF", "AB\r\nAB\r\nC", line + line + "C\r"},
        {"CR", "AB\rAB\rC", line + line + "C\r"},
        {"LF after LF: an empty line", "AB\n\nC", line + Blanks(39) + "C\r"},
        {"LF then CR: two line ends", "AB\n\rC", line + Blanks(39) + "C\r"},
        {"CR LF across two reads", across, std::string(511, 'x') + Blanks(8) + "Y\r"},
        {"UTF-8 letters", "citt\xC3\xA0 \xE2\x82\xAC" "5", "citt\xE0 \x80" "5\r"},
        {"UTF-8 with a BOM", "\xEF\xBB\xBFper\xC3\xB2", "per\xF2\r"},
        {"characters the byte set lacks", "a\xC4\x81" "b\xF0\x9F\x98\x80" "c", "a?b?c\r"},
        {"UTF-8 cut by the 512-byte read", std::string(511, 'x') + "\xC3\xA8", std::string(511, 'x') + "\xE8\r"},
        {"not UTF-8: sent as it is", "caff\xE8 \xC3\xA8", "caff\xE8 \xC3\xA8\r"},
        {"UTF-8 cut off at the end: as it is", "\xC3\xA8\xC3", "\xC3\xA8\xC3\r"},
        {"an overlong form: as it is", "\xC0\xAF", "\xC0\xAF\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTY& w = Connected();
        Form14 f(w);
        ResetBoard(w);
        board.Attach(f);
        Send(f, File("t.txt", c.file));
        std::string sent;
        for (const std::string& b : board.received) sent += b;
        // Lines longer than a block go in more than one write; the blanks matter, not the cuts.
        for (size_t p; (p = sent.find("_\r")) != std::string::npos;) sent.erase(p, 2);
        EXPECT_EQ(sent, c.sent);
    }
}

TEST_F(Form14Test, FilesEndingAtAChunkBoundary) {
    struct Case {
        size_t size;
        std::vector<std::string> sent;
    } cases[] = {
        {512, {std::string(512, 'x') + "\r"}},
        {1024, {std::string(560, 'x') + "_\r", std::string(464, 'x') + "\r"}},
    };
    for (const Case& c : cases) {
        TTY& w = Connected();
        Form14 f(w);
        ResetBoard(w);
        board.Attach(f);
        Send(f, File("k.txt", std::string(c.size, 'x')));
        EXPECT_EQ(board.received, c.sent) << c.size;
        EXPECT_EQ(f.result(), QDialog::Accepted);
    }
}

// STOP, a dropped connection or a failed write while a block waits for its
// answer: nothing more is sent, the window closes, the flag is idle again.
TEST_F(Form14Test, TheTransferEndsEarly) {
    enum How { Stop, Drop, Close, FailedWrite };
    for (How how : {Stop, Drop, Close, FailedWrite}) {
        TTY& w = Connected();
        Form14 f(w);
        ResetBoard(w);
        board.answering = false;
        board.failWrites = how == FailedWrite;
        board.onWrite = [&](size_t) {
            QTimer::singleShot(5, [&] {
                if (how == Stop) f.Command3->click();
                if (how == Drop) w.g.STprg = stprg::kIdle;
                if (how == Close) f.close();
            });
        };
        board.Attach(f);
        f.show();  // the close button acts on a shown window only
        Send(f, File("lungo.txt", std::string(3000, 'z')));
        EXPECT_EQ(board.received.size(), how == FailedWrite ? 0u : 1u) << how;
        if (!board.received.empty()) {
            EXPECT_EQ(board.received[0], std::string(560, 'z') + "_\r");
        }
        EXPECT_EQ(board.forcedDisconnects, how == FailedWrite ? 1 : 0) << how;
        EXPECT_EQ(w.g.sendTextStop, 0) << how;
        EXPECT_EQ(f.result(), QDialog::Accepted) << how;
        EXPECT_FALSE(f.isVisible()) << how;
        EXPECT_FALSE(f.Sending());
    }
}

TEST_F(Form14Test, WhatCannotBeSentIsSaidAndNothingGoesOut) {
    TTY& w = Connected();
    const std::string empty = File("vuoto.txt", "");
    const std::string gone = File("sparito.txt", "x");
    QFile::remove(QString::fromStdString(gone));
    const std::string fifo = Dir() + "/tubo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::function<void(Form14&)> choose;
        bool closes;
    } cases[] = {
        {"a directory", [&](Form14& f) { f.DirChange(QString::fromStdString(Dir())); }, false},
        {"an empty file", [&](Form14& f) { f.FileClick(QStringLiteral("vuoto.txt")); }, false},
        {"a vanished file", [&](Form14& f) { f.FileClick(QStringLiteral("sparito.txt")); }, false},
        {"not a regular file", [&](Form14& f) { f.FileClick(QStringLiteral("tubo")); }, false},
    };
    for (const Case& c : cases) {
        Form14 f(w);
        ResetBoard(w);
        board.Attach(f);
        f.DirChange(QString::fromStdString(Dir()));
        dialogsSeen.clear();
        c.choose(f);
        f.Command2->click();
        EXPECT_EQ(dialogsSeen, (std::vector<std::string>{"QMessageBox"})) << c.name;
        EXPECT_TRUE(board.received.empty()) << c.name;
        EXPECT_EQ(f.result(), 0) << c.name;
        EXPECT_FALSE(f.Command3->isVisibleTo(&f)) << c.name;
    }
    // Nothing chosen: the window just closes. Not connected: it says so and closes.
    {
        Form14 f(w);
        dialogsSeen.clear();
        f.Command2->click();
        EXPECT_TRUE(dialogsSeen.empty());
        EXPECT_EQ(f.result(), QDialog::Rejected);
    }
    Form14 f(w);
    ResetBoard(w);
    board.Attach(f);
    w.g.STprg = stprg::kIdle;
    dialogsSeen.clear();
    Send(f, File("testo.txt", "ciao\r"));
    EXPECT_EQ(dialogsSeen, (std::vector<std::string>{"QMessageBox"}));
    EXPECT_TRUE(board.received.empty());
    EXPECT_EQ(f.result(), QDialog::Rejected);
}

TEST_F(Form14Test, LayoutAndTheProgressStrip) {
    TTY& w = Connected();
    bool checked = false;
    answer = [&](QDialog& d) {
        auto* f = qobject_cast<Form14*>(&d);
        if (!f) return d.reject();
        EXPECT_EQ(f->windowTitle(), QStringLiteral("T A V  v o r  - invio testo"));
        EXPECT_EQ(f->size(), QSize(twips::ToPxX(3360), twips::ToPxY(3492)));
        test::ExpectPlaced({{f->Label1, 120, 120, 3132, 252, "Label1"},
                            {f->Drive1, 120, 480, 3132, 288, "Drive1"},
                            {f->Dir2, 120, 840, 1572, 1536, "Dir2"},
                            {f->File1, 1800, 840, 1452, 2520, "File1"},
                            {f->Command1, 120, 2520, 1572, 372, "Command1"},
                            {f->Command2, 120, 3000, 1572, 372, "Command2"},
                            {f->Command3, 5160, 120, 1092, 492, "Command3"}});
        EXPECT_TRUE(f->Label1->text().isEmpty());
        EXPECT_EQ(f->CurrentDirectory(), QDir::currentPath());
        EXPECT_FALSE(f->Line1->isVisibleTo(f));
        test::ExpectFocusOrder({f->Dir2, f->File1, f->Command1, f->Command2, f->Drive1, f->Command3});
        board.Attach(*f);
        board.onWrite = [&, f](size_t n) {
            if (n != 0) return;
            // The strip while the first block waits.
            EXPECT_EQ(f->size(), QSize(twips::ToPxX(6516), twips::ToPxY(1104)));
            EXPECT_TRUE(f->Command3->isVisible());
            EXPECT_TRUE(f->Line1->isVisible() && f->Line2->isVisible());
            EXPECT_FALSE(f->Drive1->isVisible());
            EXPECT_FALSE(f->Command1->isEnabled() || f->Command2->isEnabled());
            EXPECT_EQ(f->Label1->width(), twips::ToPxX(4932));
            EXPECT_DOUBLE_EQ(f->Line2EndX(), Form14::kBarLeft);
            EXPECT_EQ(f->Line1->geometry().width(), twips::ToPxX(5040) - twips::ToPxX(120) + 1);
            checked = true;
        };
        Send(*f, File("strip.txt", std::string(600, 'q')));
    };
    w.OpenSendText();
    EXPECT_TRUE(checked);
    EXPECT_EQ(board.received.size(), 2u);
    EXPECT_EQ(dialogsSeen, (std::vector<std::string>{"zuduze::Form14"}));
}

// Opened on a directory deep down with long names: the list shows it,
// selected and in view, each name whole (sideways, or in its tooltip).
TEST_F(Form14Test, DirectoryListOpensOnTheCurrentDirectory) {
    TTY& w = Connected();
    QString deep = QString::fromStdString(Dir());
    for (const char* name : {"una cartella dal nome lungo", "e un'altra ancora piu' lunga", "qui"}) {
        ASSERT_TRUE(QDir(deep).mkdir(QString::fromLatin1(name)));
        deep += QLatin1Char('/') + QString::fromLatin1(name);
    }
    // Siblings above and below, so that the current one sits in the middle of a long list.
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(QDir(QString::fromStdString(Dir())).mkdir(QStringLiteral("c%1").arg(i, 2, 10, QLatin1Char('0'))));
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(deep));
    auto back = qScopeGuard([&] { QDir::setCurrent(before); });
    Form14 f(w);
    f.show();
    auto* dirs = static_cast<QFileSystemModel*>(f.Dir2->model());
    const QModelIndex here = dirs->index(deep);
    QTreeView* list = f.Dir2;
    auto inView = [&] {
        const QRect r = list->visualRect(list->currentIndex());
        return r.isValid() && list->viewport()->rect().contains(QPoint(list->viewport()->width() / 2, r.center().y()));
    };
    // Every sibling listed (the model adds rows from its own thread, in batches), and the list settled.
    const QModelIndex parent = dirs->index(QString::fromStdString(Dir()));
    ASSERT_TRUE(RunFor([&] {
        return dirs->rowCount(parent) == 31 && inView() && list->horizontalScrollBar()->maximum() > 0;
    }, 10000)) << dirs->rowCount(parent) << " rows";
    EXPECT_EQ(list->currentIndex(), here);
    EXPECT_TRUE(list->selectionModel()->isSelected(here));
    EXPECT_TRUE(inView()) << "the current directory is out of view";
    const QRect shown = list->visualRect(here);
    EXPECT_GE(shown.left(), 0) << "its name starts left of the list";
    EXPECT_LT(shown.left(), list->viewport()->width() / 2) << "its name starts far right, the row looks blank";
    EXPECT_TRUE(f.Label1->text().isEmpty());  // nothing chosen yet

    // The name is drawn whole: the column is as wide as it needs, the list scrolls sideways.
    const QRect r = list->visualRect(here);
    const int need = list->fontMetrics().horizontalAdvance(dirs->fileName(here));
    EXPECT_GE(list->header()->sectionSize(0) - r.left() - list->horizontalScrollBar()->value(), need);
    EXPECT_GT(list->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(list->textElideMode(), Qt::ElideNone);
    // And shows whole in a tooltip where the list cuts it.
    const QModelIndex longName = dirs->index(QString::fromStdString(Dir()) + "/una cartella dal nome lungo");
    const QPoint at = list->visualRect(longName).center();
    QHelpEvent tip(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(list->viewport(), &tip);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), QStringLiteral("una cartella dal nome lungo"));
    QToolTip::hideText();
}

TEST_F(Form14Test, PathLabelFollowsTheLists) {
    TTY& w = Connected();
    Form14 f(w);
    const QString dir = QString::fromStdString(Dir());
    f.DirChange(dir);
    EXPECT_EQ(f.Label1->text(), dir + "/");
    f.FileClick(QStringLiteral("a.txt"));
    EXPECT_EQ(f.Label1->text(), dir + "/a.txt");
    f.DirChange(QStringLiteral("/"));
    EXPECT_EQ(f.Label1->text(), QStringLiteral("/"));
    f.FileClick(QStringLiteral("b"));
    EXPECT_EQ(f.Label1->text(), QStringLiteral("/b"));
    EXPECT_GE(f.Drive1->findData(QDir::rootPath()), 0);
}

// Choosing in the lists: a selection changes the path, the focus alone does not.
TEST_F(Form14Test, ChoosingInTheLists) {
    TTY& w = Connected();
    const QString dir = QString::fromStdString(Dir());
    ASSERT_TRUE(QDir(dir).mkdir(QStringLiteral("sotto")));
    File("scelto.txt", "x");
    Form14 f(w);
    f.show();
    f.DirChange(dir);
    auto* files = static_cast<QFileSystemModel*>(f.File1->model());
    ASSERT_TRUE(RunFor([&] { return files->index(dir + "/scelto.txt").isValid(); }, 10000));
    f.File1->setFocus(Qt::TabFocusReason);
    Pump(10);
    EXPECT_EQ(f.Label1->text(), dir + "/");
    f.File1->setCurrentIndex(files->index(dir + "/scelto.txt"));
    EXPECT_EQ(f.Label1->text(), dir + "/scelto.txt");
    auto* dirs = static_cast<QFileSystemModel*>(f.Dir2->model());
    f.Dir2->setCurrentIndex(dirs->index(dir + "/sotto"));
    EXPECT_EQ(f.Label1->text(), dir + "/sotto/");
    EXPECT_EQ(f.CurrentDirectory(), dir + "/sotto");
}

TEST_F(Form14Test, UnreadableDriveAsksRetryOrCancel) {
    TTY& w = Connected();
    Form14 f(w);
    const QString dir = QString::fromStdString(Dir());
    f.DirChange(dir);
    const QString driveBefore = f.Drive1->currentData().toString();
    int boxes = 0;
    answer = [&](QDialog& d) {
        auto* box = qobject_cast<QMessageBox*>(&d);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QStringLiteral("Errore della periferica"));
        EXPECT_EQ(box->windowTitle(), QStringLiteral("T A V  V O r "));
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        EXPECT_EQ(box->standardButtons(), QMessageBox::Retry | QMessageBox::Cancel);
        box->button(++boxes == 1 ? QMessageBox::Retry : QMessageBox::Cancel)->click();
    };
    f.DriveChange(QStringLiteral("/non/esiste/zuduze"));
    EXPECT_EQ(boxes, 2);
    EXPECT_EQ(f.Drive1->currentData().toString(), driveBefore);
    EXPECT_EQ(f.CurrentDirectory(), dir);
    EXPECT_EQ(f.Label1->text(), dir + "/");
}

TEST_F(Form14Test, TracesTheFileAndAFailedWrite) {
    TTY& w = Connected();
    w.g.debugMode = -1;
    w.ToggleDebugWindow();
    ASSERT_EQ(w.g.debugMode, 1);
    Form14 f(w);
    board.failWrites = true;
    board.Attach(f);
    const std::string path = File("t.txt", "abcd");
    Send(f, path);
    const std::string trace = w.DebugWindow()->Text();
    EXPECT_NE(trace.find("Sendtext " + path + " len  4\r\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("Sendtext: err  25062\r\n"), std::string::npos) << trace;
    EXPECT_EQ(board.forcedDisconnects, 1);
}

}  // namespace
}  // namespace zuduze

// ---- over the connection ---------------------------------------------------------

namespace zuduze::test {
namespace {

// The 100-line example: ten characters and CR LF each.
std::string HundredLines() {
    std::string file;
    for (int i = 0; i < 100; ++i) file += "riga " + std::to_string(1000 + i).substr(1) + "XX\r\n";
    return file;
}

std::string HundredLinesOnTheWire() {
    auto line = [](int i) { return "riga " + std::to_string(1000 + i).substr(1) + "XX" + std::string(29, ' '); };
    std::string wire;
    for (int b = 0; b < 7; ++b) {
        for (int i = 0; i < 14; ++i) wire += line(b * 14 + i);
        wire += "_\r";
    }
    return wire + line(98) + line(99) + "\r";
}

// Opens the send-text window through the program and sends `path` from it.
void UploadThroughTheWindow(TTY& w, std::function<void(QDialog&)>& answer, const std::string& path) {
    auto previous = answer;
    answer = [&, previous](QDialog& d) {
        if (auto* f = qobject_cast<Form14*>(&d)) {
            const QFileInfo fi(QString::fromStdString(path));
            f->DirChange(fi.absolutePath());
            f->FileClick(fi.fileName());
            f->Command2->click();
        } else if (previous) {
            previous(d);
        } else {
            d.reject();
        }
    };
    w.OpenSendText();
    answer = previous;
}

class Form14WireTest : public ConnTest {};

// The real data path: a block goes out with the typed text still buffered,
// and the board's answer lets the next one go.
TEST_F(Form14WireTest, BlocksGoOutOneAnswerAtATime) {
    TTY& w = Start();
    board.greeting.clear();  // only answers may release a block
    OpenLine();
    w.conn.DataArrival("\x0c");
    size_t answered = 0;
    board.server.onData = [&](size_t i) {
        const std::string& got = board.server.Received(i);
        const size_t blocks = static_cast<size_t>(std::count(got.begin(), got.end(), '\r'));
        while (answered < blocks) {
            ++answered;
            board.server.Send(i, "\x1e\x0b" "ok");  // the board's status row
        }
    };
    const std::string path = Dir() + "/cento.txt";
    WriteBytes(path, HundredLines());
    w.conn.sendBuffer = "ab";  // typed, not yet sent
    UploadThroughTheWindow(w, answer, path);
    ASSERT_TRUE(RunUntil([&] { return board.Last().size() >= 2 + HundredLinesOnTheWire().size(); }));
    Settle(50);
    EXPECT_EQ(board.Last(), "ab" + HundredLinesOnTheWire());
    EXPECT_EQ(answered, 8u);
    EXPECT_EQ(w.g.sendTextStop, 0);
    EXPECT_EQ(w.g.STprg, stprg::kOpen);
    EXPECT_TRUE(w.conn.sendBuffer.empty());
}

TEST_F(Form14WireTest, TheLineDroppingMidUploadEndsIt) {
    TTY& w = Start();
    board.greeting.clear();  // only answers may release a block
    OpenLine();
    w.conn.DataArrival("\x0c");
    board.server.onData = [&](size_t i) {
        if (board.server.Received(i).find("_\r") != std::string::npos) board.server.Close(i);
    };
    answer = [](QDialog& d) { d.reject(); };  // Form7 "Collegamento interrotto"
    const std::string path = Dir() + "/cento.txt";
    WriteBytes(path, HundredLines());
    UploadThroughTheWindow(w, answer, path);
    const std::string sent = HundredLinesOnTheWire().substr(0, 14 * 39 + 2);
    EXPECT_TRUE(RunUntil([&] { return board.Last().size() >= sent.size() && w.g.STprg != stprg::kOpen; }));
    Settle(50);  // and nothing more comes
    EXPECT_EQ(board.Last(), sent);
    EXPECT_NE(w.g.STprg, stprg::kOpen);
    EXPECT_EQ(w.g.sendTextStop, 0);
}

class Form14DemoBoardTest : public ConnTest {
protected:
    void SetUp() override {
        ConnTest::SetUp();
        if (!BoardBuilt()) GTEST_SKIP() << "board not built";
    }
};

TEST_F(Form14DemoBoardTest, PrestelExamplesByteForByte) {
    struct Case {
        std::string file;
        std::string wire;
        std::string status;  // the board's answer to the whole text
    } cases[] = {
        {"AB\rC", "AB" + std::string(37, ' ') + "C\r", "Testo ricevuto: 1 blocco, 40 car."},
        {HundredLines(), HundredLinesOnTheWire(), "Testo ricevuto: 8 blocchi, 3900 car."},
    };
    for (const Case& c : cases) {
        BoardProcess demo({"--hex-log"});  // logs what it receives in hex
        ASSERT_TRUE(demo.ready);
        TTY& w = Start(0);
        w.conn.addressHost = "127.0.0.1:" + std::to_string(demo.pagePort);
        w.conn.boardPort = demo.boardPort;
        w.conn.Command2Click();
        ASSERT_TRUE(RunUntil([&] { return w.g.STprg == stprg::kOpen && w.conn.STcon == stcon::kOpen; }, 5000)) << Trace();
        ASSERT_TRUE(RunUntil([&] { return CeptPage().find("Scelta") != std::string::npos; }, 5000));
        const std::string path = Dir() + "/testo.txt";
        WriteBytes(path, c.file);
        UploadThroughTheWindow(w, answer, path);
        EXPECT_TRUE(RunUntil([&] { return CeptPage().find(c.status) != std::string::npos; }, 5000)) << CeptPage();
        EXPECT_EQ(demo.Received(), c.wire);
        EXPECT_EQ(w.g.STprg, stprg::kOpen);
        tty_.reset();
    }
}

}  // namespace
}  // namespace zuduze::test
