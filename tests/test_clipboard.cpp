// Selecting, copying and pasting in the main window: the mouse shapes, the
// marks drawn over a page that changes under them, the clipboard forms, and
// the paste path with its question and paced blocks.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPushButton>
#include <QStyleHints>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <utility>
#include <gtest/gtest.h>

#include "app/paste.h"
#include "net/board_protocol.h"
#include "dialogs/paste_dialog.h"
#include "tests/tty_fixture.h"

namespace zuduze::test {
namespace {

class ClipboardTest : public TtyTest {
protected:
    TTY& Open(const std::string& page = {}) {
        TTY& w = Make();
        w.Load(false);
        w.g.STprg = stprg::kOpen;
        w.keys.sendBuffered = [this](const std::string& s) { typed += s; };
        Pump(200);  // the first layouts of the shown window
        Write(std::string("\f") + page);
        return w;
    }
    void Write(std::string text) {
        int16_t mode = 0;
        tty_->DecoderWrite(mode, text);
        Pump(60);
    }
    QPoint CellCentre(int col, int row) const {
        const Globals& g = tty_->g;
        return {col * g.cellWidth + g.cellWidth / 2, g.screenTop + row * g.cellHeight + g.cellHeight / 2};
    }
    // Where a cell's centre is in the window, which may hold the screen centred.
    QPoint At(int col, int row) const { return CellCentre(col, row) + tty_->ScreenOrigin(); }
    void Drag(CellPos from, CellPos to, Qt::KeyboardModifiers mods = {}) {
        QTest::mousePress(tty_.get(), Qt::LeftButton, mods, At(from.col, from.row));
        QMouseEvent move(QEvent::MouseMove, At(to.col, to.row), tty_->mapToGlobal(At(to.col, to.row)),
                         Qt::NoButton, Qt::LeftButton, mods);
        QCoreApplication::sendEvent(tty_.get(), &move);
        QTest::mouseRelease(tty_.get(), Qt::LeftButton, mods, At(to.col, to.row));
        Pump(60);
    }
    // Clicks in quick succession, as the window gets them: a press and a release each
    // (the double-click event the system adds after the second press changes nothing).
    void Clicks(int n, CellPos at) {
        for (int i = 0; i < n; ++i) {
            QTest::mouseClick(tty_.get(), Qt::LeftButton, {}, At(at.col, at.row));
            if (i == 1) QTest::mouseDClick(tty_.get(), Qt::LeftButton, {}, At(at.col, at.row));
        }
    }
    // The cells of the page drawn marked, as a row-by-row picture ("#" marked).
    std::string Marks(int rows = 3) const {
        std::string out;
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < 40; ++c) out += tty_->Image().CellAt(c, r).marked ? '#' : '.';
            out += '\n';
        }
        return out;
    }
    std::string Copied() {
        QTest::keyClick(tty_.get(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        return QGuiApplication::clipboard()->text().toStdString();
    }
    std::string typed;
};

TEST_F(ClipboardTest, MouseShapesSelectTheCellsTheyCover) {
    Open("first row words\r\nsecond row\r\nthird");
    struct Case {
        const char* name;
        std::function<void()> act;
        const char* marks;
        const char* copied;
    } cases[] = {
        {"linear drag", [&] { Drag({6, 0}, {3, 1}); },
         "......##################################\n"
         "####....................................\n"
         "........................................\n",
         "row words\nseco"},
        {"rectangle with Alt", [&] { Drag({6, 0}, {3, 2}, Qt::AltModifier); },
         "...####.................................\n"
         "...####.................................\n"
         "...####.................................\n",
         "st r\nond\nrd\n"},
        {"double click a word", [&] { Clicks(2, {8, 0}); },
         "......###...............................\n"
         "........................................\n"
         "........................................\n",
         "row"},
        {"triple click a row",
         [&] { Clicks(3, {2, 1}); },
         "........................................\n"
         "########################################\n"
         "........................................\n",
         "second row\n"},
        {"a click clears", [&] { QTest::mouseClick(tty_.get(), Qt::LeftButton, {}, At(2, 1)); },
         "........................................\n"
         "........................................\n"
         "........................................\n",
         nullptr},
    };
    for (const Case& c : cases) {
        c.act();
        Pump(60);
        EXPECT_EQ(Marks(), c.marks) << c.name;
        if (c.copied) {
            EXPECT_EQ(Copied(), c.copied) << c.name;
        }
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);  // no click joins the next case
    }
    EXPECT_EQ(typed, "") << "the copy key reached the board";
    // Nothing selected: the whole page, every row ended.
    const std::string page = Copied();
    EXPECT_EQ(page.substr(0, 33), "first row words\nsecond row\nthird\n");
    EXPECT_EQ(std::count(page.begin(), page.end(), '\n'), 24);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data && data->hasHtml());
    EXPECT_TRUE(data->html().startsWith(QStringLiteral("<pre")));
}

TEST_F(ClipboardTest, SelectionDrawsRightWhileAPageArrivesUnderIt) {
    TTY& w = Open("\x1b" "Aold red text\r\n\x1b" "D\x1b]blue bar");
    Drag({2, 0}, {5, 1});
    // The board writes over the selected cells (no new page): new colours, new text.
    Write(std::string("\x1e") + "\x1b" "Bgreen\x1b" "Fnew\r\n\x1b" "C\x1b]yellow");
    const QImage marked = std::as_const(w.Image()).Image().copy();
    EXPECT_FALSE(w.clip.Sel().Empty());
    w.clip.ClearSelection();
    Pump(60);
    const QImage plain = std::as_const(w.Image()).Image().copy();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 40; ++c) {
            const QPoint p = CellCentre(c, r) * marked.devicePixelRatio();
            const bool selected = (r == 0 && c >= 2) || (r == 1 && c <= 5);
            const QRgb want = selected ? plain.pixel(p) ^ 0xFFFFFF : plain.pixel(p);
            EXPECT_EQ(marked.pixel(p) & 0xFFFFFF, want & 0xFFFFFF) << "cell " << c << "," << r;
        }
    // A new page takes the selection with it.
    Drag({2, 0}, {5, 1});
    Write("\fnext page");
    EXPECT_TRUE(w.clip.Sel().Empty());
    EXPECT_EQ(Marks(2), std::string(40, '.') + "\n" + std::string(40, '.') + "\n");
}

TEST(PasteBytes, TranslatesAsTheKeyboardWould) {
    struct Case {
        QString text;
        std::string bytes;
        int lines;
    } cases[] = {
        {QStringLiteral("one\r\ntwo"), "one\rtwo", 2},
        {QStringLiteral("one\ntwo\n"), "one\rtwo\r", 2},
        {QStringLiteral("a\tb"), "a\tb", 1},
        {QStringLiteral("caff\u00e8 \u20ac5"), "caff\xe8 \x80" "5", 1},
        {QStringLiteral("\u0101 \U0001F600 \u2588"), "? ? ?", 1},
        {QStringLiteral("esc\x1b[2J bell\a"), "esc[2J bell", 1},
        {QString(), "", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PasteBytes(c.text), c.bytes) << c.text.toStdString();
        EXPECT_EQ(PasteLines(PasteBytes(c.text)), c.lines) << c.text.toStdString();
    }
}

TEST_F(ClipboardTest, PasteTypesShortTextAndAsksBeforeBlocks) {
    struct Case {
        const char* name;
        QString text;
        bool connected;
        bool accept;
        int askedLines;  // -1: no question
        std::string typed, blocks;
        bool service = false;
    } cases[] = {
        {"one line", QStringLiteral("hello\tthere\r\n"), true, true, -1, "hello\tthere\r", ""},
        {"512 characters", QString(512, QLatin1Char('x')), true, true, -1, std::string(512, 'x'), ""},
        {"513 characters", QString(513, QLatin1Char('x')), true, true, 1, "", std::string(513, 'x') + "\r"},
        {"declined", QStringLiteral("a\nb"), true, false, 2, "", ""},
        {"two lines", QStringLiteral("a\nb"), true, true, 2, "", "a" + std::string(38, ' ') + "b\r"},
        {"not connected", QStringLiteral("hello"), false, true, -1, "", ""},
        {"two lines to a service", QStringLiteral("a\nb"), true, true, 2, "a\rb", "", true},
    };
    TTY& w = Open();
    for (const Case& c : cases) {
        typed.clear();
        std::string blocks;
        int asked = -1;
        w.g.STprg = stprg::kIdle;  // the profile is chosen while idle
        w.conn.SetProtocol(c.service ? kViewdataService : kVideotexBoard);
        w.g.STprg = c.connected ? stprg::kOpen : stprg::kIdle;
        w.paste.ask = [&](int lines) {
            asked = lines;
            return c.accept;
        };
        w.paste.sendBlock = [&](const std::string& m) {
            blocks += m;
            // The board answers each block.
            QTimer::singleShot(0, [&w] { w.g.sendTextStop = 0; });
            return 0;
        };
        QGuiApplication::clipboard()->setText(c.text);
        QTest::keyClick(tty_.get(), Qt::Key_Insert, Qt::ShiftModifier);
        Pump(20);
        EXPECT_EQ(asked, c.askedLines) << c.name;
        EXPECT_EQ(typed, c.typed) << c.name;
        EXPECT_EQ(blocks, c.blocks) << c.name;
    }
    EXPECT_EQ(w.statusLine.Label1->text().toStdString(), "NON CONNESSO");
}

TEST_F(ClipboardTest, PasteQuestionShowsTheLines) {
    TTY& w = Open();
    w.paste.sendBlock = [&](const std::string&) {
        QTimer::singleShot(0, [&w] { w.g.sendTextStop = 0; });
        return 0;
    };
    QString question;
    answer = [&](QDialog& d) {
        auto* p = qobject_cast<PasteDialog*>(&d);
        ASSERT_TRUE(p);
        question = p->Label1->text();
        p->Command2->click();
    };
    QGuiApplication::clipboard()->setText(QStringLiteral("one\ntwo\nthree"));
    QTest::keyClick(tty_.get(), Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    Pump(20);
    EXPECT_EQ(question.toStdString(), "Incollare 3 righe ?");
    EXPECT_EQ(typed, "");
}

}  // namespace
}  // namespace zuduze::test
