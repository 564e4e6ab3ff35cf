// VT100 scrollback: the lines kept and their limit, the view into them, and
// the window's keys, wheel and return to the live screen.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <string>

#include "tests/fake_host.h"
#include "tests/tty_fixture.h"
#include "vt100/vt100.h"
#include "vt100/vt100_history.h"

namespace zuduze {
namespace {

std::string Numbered(int from, int to) {
    std::string s;
    for (int i = from; i <= to; ++i) s += "line " + std::to_string(i) + "\r\n";
    return s;
}

std::string Trim(std::string_view row) {
    const size_t end = row.find_last_not_of(' ');
    return std::string(row.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

TEST(VtHistoryStore, KeepsTheNewestWithinItsLimit) {
    struct Case {
        int capacity, kept;
        int size;
        const char* newest;  // TextBack(1)
        const char* oldest;  // TextBack(size)
    } cases[] = {
        {5, 0, 0, "", ""},
        {5, 3, 3, "l3", "l1"},
        {5, 5, 5, "l5", "l1"},
        {5, 12, 5, "l12", "l8"},
        {1000, 2500, 1000, "l2500", "l1501"},
    };
    for (const Case& c : cases) {
        VtHistory h(c.capacity);
        for (int i = 1; i <= c.kept; ++i) h.Keep("l" + std::to_string(i), "0");
        EXPECT_EQ(h.Size(), c.size) << c.capacity << " " << c.kept;
        EXPECT_EQ(Trim(h.TextBack(1)), c.newest) << c.capacity << " " << c.kept;
        EXPECT_EQ(Trim(h.TextBack(c.size)), c.oldest) << c.capacity << " " << c.kept;
        EXPECT_TRUE(h.TextBack(c.size + 1).empty());
        EXPECT_TRUE(h.TextBack(0).empty());
    }
}

TEST(VtHistoryStore, ViewMovesWithinWhatIsKeptAndStaysOnItsLines) {
    VtHistory h(10);
    for (int i = 1; i <= 4; ++i) h.Keep("l" + std::to_string(i), "0");
    struct Step {
        int by, back;
    } steps[] = {{2, 2}, {5, 4}, {-1, 3}, {-9, 0}, {-1, 0}};
    for (const Step& s : steps) {
        h.ScrollBy(s.by);
        EXPECT_EQ(h.Back(), s.back) << s.by;
    }
    h.ScrollBy(2);
    h.Keep("l5", "0");
    EXPECT_EQ(h.Back(), 3) << "the view keeps showing the same lines";
    EXPECT_EQ(Trim(h.TextBack(h.Back())), "l3");
}

class VtScrollback : public ::testing::Test {
protected:
    void SetUp() override {
        host.g.emulation = Emulation::Vt100;
        host.g.foregroundIndex = 7;
        host.g.STprg = stprg::kOpen;
        vt.SetHistory(&history);
        vt.VtReset();
    }
    void Write(const std::string& s) {
        int16_t mode = decoder_mode::kDraw;
        std::string t = s;
        vt.VtWrite(mode, t);
    }
    std::string ViewRow(int r) const { return Trim(std::string_view(vt.ViewText()).substr(r * 80, 80)); }
    test::FakeHost host{80};
    Vt100 vt{host};
    VtHistory history;
};

TEST_F(VtScrollback, LinesKeptByScrollAndPageClear) {
    struct Case {
        const char* name;
        int stprg;
        std::string text;
        int size;
        const char* newest;
        bool welcomeFirst = false;
    } cases[] = {
        {"nothing left the screen", stprg::kOpen, Numbered(1, 23), 0, ""},
        {"scrolled off the top", stprg::kOpen, Numbered(1, 30), 7, "line 7"},
        {"a page clear keeps what showed", stprg::kOpen, Numbered(1, 3) + "\x1b[2J", 3, "line 3"},
        {"a clear of a blank screen keeps nothing", stprg::kOpen, "\x1b[2J\x1b[2J", 0, ""},
        {"the welcome screen is no history", stprg::kIdle, Numbered(1, 30) + "\x1b[2J", 0, ""},
        {"welcome rows scrolled off are not kept", stprg::kOpen, Numbered(1, 30), 7, "line 7", true},
        {"nor cleared", stprg::kOpen, Numbered(1, 2) + "\x1b[2J", 2, "line 2", true},
    };
    for (const Case& c : cases) {
        history.Clear();
        host.g.STprg = c.stprg;
        vt.VtReset();
        if (c.welcomeFirst) {
            host.g.STprg = stprg::kIdle;
            vt.VtWelcome(decoder_mode::kDraw);
            host.g.STprg = c.stprg;
            Write("\x1b[24;1H\r\n");  // the board goes on below the welcome screen
        }
        Write(c.text);
        EXPECT_EQ(history.Size(), c.size) << c.name;
        EXPECT_EQ(Trim(history.TextBack(1)), c.newest) << c.name;
    }
}

TEST_F(VtScrollback, ViewShowsKeptLinesAboveTheScreenWithTheirAttributes) {
    Write("\x1b[7mline 1\x1b[0m\r\n" + Numbered(2, 30));  // lines 1..7 leave the screen
    history.ScrollBy(3);
    vt.PaintView();
    EXPECT_EQ(ViewRow(0), "line 5");
    EXPECT_EQ(ViewRow(2), "line 7");
    EXPECT_EQ(ViewRow(3), "line 8") << "then the screen from its top";
    EXPECT_EQ(ViewRow(23), "line 28");
    host.image.Flush();
    EXPECT_EQ(host.image.CellAt(0, 0).byte, 'l');
    EXPECT_EQ(host.image.CellAt(5, 3).byte, '8');

    history.ScrollBy(100);  // to the oldest: line 1 shown inverted
    vt.PaintView();
    host.image.Flush();
    EXPECT_EQ(ViewRow(0), "line 1");
    EXPECT_EQ(host.image.CellAt(0, 0).back, PaletteRgb(7)) << "inverse video kept with the line";
    EXPECT_EQ(host.image.CellAt(0, 1).back, PaletteRgb(0));

    history.Live();
    vt.PaintView();
    host.image.Flush();
    EXPECT_EQ(ViewRow(0), "line 8");
    EXPECT_EQ(host.image.CellAt(5, 0).byte, '8');
}

using ScrollbackWindow = test::TtyTest;

TEST_F(ScrollbackWindow, KeysWheelAndReturnToLive) {
    TTY& w = Make();
    w.Load(false);
    w.g.nextgraf = "00112";
    w.Repaint();
    ASSERT_EQ(w.g.emulation, Emulation::Vt100);
    w.g.STprg = stprg::kOpen;
    ConnectionHost& line = w;  // what the board sends comes this way
    line.WriteDecoder("\x1b[2J\x1b[H" + Numbered(1, 123));  // 100 lines kept, none of the welcome screen

    struct Step {
        const char* name;
        std::function<void()> act;
        int back;
    } steps[] = {
        {"Shift+PgUp: a screen back", [&] { QTest::keyClick(&w, Qt::Key_PageUp, Qt::ShiftModifier); }, 23},
        {"again", [&] { QTest::keyClick(&w, Qt::Key_PageUp, Qt::ShiftModifier); }, 46},
        {"Shift+PgDn", [&] { QTest::keyClick(&w, Qt::Key_PageDown, Qt::ShiftModifier); }, 23},
        {"Shift alone", [&] { QTest::keyClick(&w, Qt::Key_Shift); }, 23},
        {"a typed key returns", [&] { QTest::keyClick(&w, Qt::Key_A); }, 0},
        {"wheel up", [&] { w.ScrollWheel(2); }, 6},
        {"a received byte returns", [&] { line.WriteDecoder("x"); }, 0},
        {"no further than kept", [&] { w.ScrollView(5000); }, 100},
        {"back to live by the wheel", [&] { w.ScrollWheel(-1000); }, 0},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(w.vtHistory.Back(), s.back) << s.name;
    }
    w.ScrollView(10);
    const auto labels = w.findChildren<QLabel*>();
    const bool markerShown = std::any_of(labels.begin(), labels.end(), [](QLabel* l) {
        return l->isVisible() && l->text().contains(QStringLiteral("-10/"));
    });
    EXPECT_TRUE(markerShown) << "the marker says how far back";
    EXPECT_NE(w.vt.ViewText(), w.vt.PageText());
    // The copy keys take the rows on view and leave the view where it is.
    QTest::keyClick(&w, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(w.vtHistory.Back(), 10);
    const std::string top = w.vt.ViewText().substr(0, 80), copied = w.clip.CopyText();
    EXPECT_EQ(copied.substr(0, copied.find('\n')), top.substr(0, top.find_last_not_of(' ') + 1)) << copied;
    w.BackToLive();
    EXPECT_FALSE(std::any_of(labels.begin(), labels.end(), [](QLabel* l) {
        return l->isVisible() && l->text().contains(QStringLiteral("storico"));
    }));
}

TEST_F(ScrollbackWindow, PrestelAndIdleHaveNone) {
    TTY& w = Make();
    w.Load(false);
    ASSERT_EQ(w.g.emulation, Emulation::Prestel);
    w.vtHistory.Keep("old", "0");
    w.g.STprg = stprg::kOpen;
    QTest::keyClick(&w, Qt::Key_PageUp, Qt::ShiftModifier);
    w.ScrollWheel(3);
    EXPECT_EQ(w.vtHistory.Back(), 0);
    w.g.nextgraf = "00112";
    w.Repaint();
    w.g.STprg = stprg::kIdle;
    w.ScrollWheel(3);
    EXPECT_EQ(w.vtHistory.Back(), 0) << "while idle the welcome screen shows";
}

}  // namespace
}  // namespace zuduze
