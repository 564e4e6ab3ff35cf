// The resizable window: the largest cell that fits, the screen centred with
// its margin, the size keys and options sizing the window again, full screen,
// and the place kept in the settings file; on the offscreen platform and on a
// real X display with a window manager.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QScreen>
#include <QTest>
#include <fstream>
#include <iterator>
#include <string>

#include "core/old_runtime.h"
#include "screen/canvas.h"
#include "screen/screen_config.h"
#include "screen/twips.h"
#include "tests/tty_fixture.h"
#include "tests/window_manager.h"

namespace zuduze {
namespace {

class WindowSize : public test::TtyTest {
protected:
    TTY& Start(const char* config = nullptr) {
        if (config) {
            std::ofstream(Dir() + "/zuduze.cfg") << config;
        }
        TTY& w = Make();
        w.Load(false);
        Pump(50);
        return w;
    }
    // Waits for the fit a new size of the window queues.
    void Resized(TTY& w, QSize to) {
        w.resize(to);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.size() == to; }, 3000));
        Pump(50);
    }
    // The controls that must stay whole inside the client area.
    static void ExpectNothingClipped(TTY& w, const std::string& where) {
        const QRect area = w.rect();
        std::vector<QWidget*> controls = {w.topBar.command1, w.topBar.Command2, w.topBar.Command3,
                                          w.topBar.Command4, w.topBar.command5, w.topBar.command6};
        if (w.g.emulation == Emulation::Prestel) {
            for (int i = 0; i < 8; ++i) controls.push_back(w.softKeys.Label2[static_cast<size_t>(i)]);
            controls.push_back(w.softKeys.Picture1);
        }
        for (size_t i = 0; i < controls.size(); ++i) {
            const QRect r = controls[i]->geometry();
            EXPECT_TRUE(area.contains(r)) << where << ": control " << i << " at " << r.x() << "," << r.y() << " "
                                          << r.width() << "x" << r.height() << " in " << area.width() << "x"
                                          << area.height();
        }
        // The 24 rows of the screen, from the origin.
        const QRect screen(w.ScreenOrigin() + QPoint(0, w.g.screenTop),
                           QSize(Traits(w.g.emulation).columns * w.g.cellWidth, 24 * w.g.cellHeight));
        EXPECT_TRUE(area.contains(screen)) << where;
    }
};

TEST_F(WindowSize, LargestCellThatFitsCentredWithNothingClipped) {
    struct Case {
        const char* config;  // options and screen configuration
        double widthShare, heightShare;  // of the layout at the largest cell
    } cases[] = {
        {"000070012", 1.0, 1.0}, {"000070012", 0.8, 1.0}, {"000070012", 1.0, 0.7}, {"000070012", 0.5, 0.5},
        {"000070112", 1.0, 1.0}, {"000070112", 0.9, 1.0}, {"000070112", 1.0, 0.6}, {"000070112", 0.2, 0.2},
        {"000070012", 1.6, 1.1},  // wider than the largest cell needs: a margin
    };
    for (const Case& c : cases) {
        TTY& w = Start(c.config);
        const std::string where = std::string(c.config) + " " + std::to_string(c.widthShare) + "x" +
                                  std::to_string(c.heightShare);
        w.SetWindowFontSize(w.g.maxFontSize);
        const QSize largest = LayoutClientSize(w);
        w.SetWindowFontSize(w.g.fontSize);
        const QSize to(std::max(w.minimumWidth(), static_cast<int>(largest.width() * c.widthShare)),
                       std::max(w.minimumHeight(), static_cast<int>(largest.height() * c.heightShare)));
        Resized(w, to);
        EXPECT_EQ(w.size(), to) << where << ": the window keeps the user's size";
        EXPECT_FLOAT_EQ(w.g.fontSize, w.WindowFontSize()) << where;
        EXPECT_GE(w.WindowFontSize(), w.g.minFontSize) << where;
        EXPECT_LE(w.WindowFontSize(), w.g.maxFontSize) << where;
        // The chosen step fits; the next one up does not.
        const QSize need = LayoutClientSize(w);
        EXPECT_LE(need.width(), to.width()) << where;
        EXPECT_LE(need.height(), to.height()) << where;
        const std::vector<float> steps = FontSizeSteps(w.g.minFontSize, w.g.maxFontSize);
        const auto next = std::upper_bound(steps.begin(), steps.end(), w.WindowFontSize());
        if (next != steps.end()) {
            const float chosen = w.WindowFontSize();
            w.SetWindowFontSize(*next);
            const QSize bigger = LayoutClientSize(w);
            w.SetWindowFontSize(chosen);
            EXPECT_TRUE(bigger.width() > to.width() || bigger.height() > to.height()) << where;
        }
        EXPECT_EQ(w.ScreenOrigin(), QPoint((to.width() - need.width()) / 2, (to.height() - need.height()) / 2)) << where;
        ExpectNothingClipped(w, where);
        if (w.g.emulation == Emulation::Prestel) {
            EXPECT_EQ(w.softKeys.Label2[0]->x(), w.ScreenOrigin().x() + w.layoutState.keyColumnLeft + 2) << where;
        }
        tty_.reset();
    }
}

TEST_F(WindowSize, MarginInTheBackgroundAndTheSizeSaved) {
    TTY& w = Start("000070012");
    w.SetWindowFontSize(w.g.maxFontSize);
    const QSize largest = LayoutClientSize(w);
    Resized(w, QSize(largest.width() + 200, largest.height() - 40));
    ASSERT_GT(w.ScreenOrigin().x(), 0);
    const QImage shown = w.grab().toImage();
    const QRgb back = PaletteRgb(w.g.backgroundIndex) & 0xFFFFFF;
    EXPECT_EQ(shown.pixel(2, shown.height() - 2) & 0xFFFFFF, back) << "left margin";
    EXPECT_EQ(shown.pixel(shown.width() - 2, shown.height() - 2) & 0xFFFFFF, back) << "right margin";
    // The welcome page is drawn at the origin, not at the window's corner.
    int drawn = 0;
    const int left = w.ScreenOrigin().x(), top = w.ScreenOrigin().y() + w.g.screenTop;
    for (int y = top; y < top + 24 * w.g.cellHeight; y += 2)
        for (int x = left; x < left + 40 * w.g.cellWidth; x += 2) drawn += (shown.pixel(x, y) & 0xFFFFFF) != back;
    EXPECT_GT(drawn, 1000);
    // The fitted size is the one the configuration keeps.
    const float fitted = w.WindowFontSize();
    w.ExitProgram();
    std::ifstream in(Dir() + "/zuduze.cfg");
    const std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(line.substr(4, 3 + SingleText(fitted).size()), "700" + SingleText(fitted)) << line;
}

TEST_F(WindowSize, SizeKeysAndOptionsSizeTheWindowAgain) {
    TTY& w = Start("000070012");
    Resized(w, QSize(w.minimumWidth() + 137, w.minimumHeight() + 123));
    ASSERT_NE(w.size(), LayoutClientSize(w)) << "a margin to begin with";
    ASSERT_GT(w.WindowFontSize(), w.g.minFontSize);
    // Alt armed, then keypad -.
    QKeyEvent alt(QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &alt);
    QKeyEvent minus(QEvent::KeyPress, Qt::Key_Minus, Qt::AltModifier | Qt::KeypadModifier, QStringLiteral("-"));
    QCoreApplication::sendEvent(&w, &minus);
    Pump(50);
    EXPECT_FLOAT_EQ(w.WindowFontSize(), w.g.minFontSize);
    EXPECT_EQ(w.size(), LayoutClientSize(w)) << "the window fits the chosen size, as before";
    EXPECT_EQ(w.ScreenOrigin(), QPoint(0, 0));
    // An emulation switch in a window the user sized keeps the window and refits.
    Resized(w, QSize(w.width() + 161, w.height() + 45));
    const QSize kept = w.size();
    w.g.nextgraf = "701" + SingleText(w.WindowFontSize());  // as the switch builds it
    w.Repaint();
    Pump(50);
    EXPECT_EQ(w.size(), kept.expandedTo(w.minimumSize())) << "no smaller than VT100's smallest cell needs";
    EXPECT_EQ(w.g.emulation, Emulation::Vt100);
    ExpectNothingClipped(w, "after the switch to VT100");
}

TEST_F(WindowSize, PlaceKeptInTheSettingsFileAndRestoredWhenItFits) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    struct Case {
        const char* name;
        std::string settings;
        bool restored;
    } cases[] = {
        {"on the screen", "window.x=40\nwindow.y=50\nwindow.width=700\nwindow.height=500\nwindow.state=normal\n",
         true},
        {"off every screen", "window.x=" + std::to_string(screen.right() + 100) +
                                 "\nwindow.y=50\nwindow.width=700\nwindow.height=500\n",
         false},
        {"no size", "window.x=40\nwindow.y=50\n", false},
        {"not a number", "window.x=4o\nwindow.y=50\nwindow.width=700\nwindow.height=500\n", true},  // x as 0
    };
    for (const Case& c : cases) {
        std::ofstream(Dir() + "/zuduze.settings") << c.settings;
        TTY& w = Start("000070012");
        const QRect g = w.geometry();
        if (c.restored) {
            EXPECT_EQ(g.size(), QSize(700, 500)) << c.name;
            EXPECT_NE(g.x(), (screen.width() - w.frameGeometry().width()) / 2) << c.name;
        } else {
            EXPECT_NEAR(w.frameGeometry().center().x(), screen.center().x(), 3) << c.name << ": centred";
        }
        ExpectNothingClipped(w, c.name);
        w.ExitProgram();
        std::ifstream in(Dir() + "/zuduze.settings");
        const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(saved.find("window.width=" + std::to_string(w.width()) + "\n"), std::string::npos) << saved;
        EXPECT_NE(saved.find("window.state=normal\n"), std::string::npos) << saved;
        tty_.reset();
    }
    EXPECT_FALSE(std::ifstream(Dir() + "/zuduze.cfg").fail());
}

// On a real display: the window manager's resize, maximise, full screen and
// the state and place brought back at the next start.
TEST_F(WindowSize, UnderAWindowManager) {
    if (test::RanUnderWindowManager()) return;
    TTY& w = Start("000070012");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(QTest::qWaitFor([&] { return twips::FrameKnown(&w); }, 5000));
    Pump(300);
    const float startSize = w.WindowFontSize();
    const QString id = QString::number(w.winId());
    auto run = [](const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral("xdotool"), args);
        return p.waitForFinished(5000) && p.exitCode() == 0;
    };
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) GTEST_SKIP() << "needs xdotool";

    // The window manager resizes the client, as a drag of the edge does.
    const QSize smaller = w.minimumSize() + QSize(23, 17);
    ASSERT_TRUE(run({QStringLiteral("windowsize"), id, QString::number(smaller.width()), QString::number(smaller.height())}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.size() == smaller; }, 5000)) << w.width() << "x" << w.height();
    Pump(300);
    EXPECT_LT(w.WindowFontSize(), startSize);
    EXPECT_EQ(w.size(), smaller) << "the layout leaves the user's size";
    ExpectNothingClipped(w, "dragged smaller");

    w.showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isMaximized() && w.width() > smaller.width(); }, 5000));
    Pump(300);
    EXPECT_GT(w.WindowFontSize(), w.g.minFontSize);
    ExpectNothingClipped(w, "maximised");
    // A board message brings a minimised window back maximised, not normal.
    w.showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isMinimized(); }, 5000));
    w.notify.restoreWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.isMinimized(); }, 5000));
    EXPECT_TRUE(w.isMaximized());

    QTest::keyClick(&w, Qt::Key_F11);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isFullScreen(); }, 5000));
    Pump(300);
    EXPECT_EQ(w.frameGeometry().size(), w.screen()->geometry().size());
    ExpectNothingClipped(w, "full screen");
    const QImage full = w.grab().toImage();
    full.save(QString::fromStdString(Dir() + "/full.png"));
    QTest::keyClick(&w, Qt::Key_Escape);
    Pump(100);
    EXPECT_TRUE(w.isFullScreen()) << "Esc goes to the board";
    w.ExitProgram();  // full screen over a maximised window is what comes back
    tty_.reset();

    TTY& again = Start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    ASSERT_TRUE(QTest::qWaitFor([&] { return again.isFullScreen(); }, 5000));
    Pump(300);
    ExpectNothingClipped(again, "full screen again");
    QTest::keyClick(&again, Qt::Key_F11);
    ASSERT_TRUE(QTest::qWaitFor([&] { return again.isMaximized() && !again.isFullScreen(); }, 5000))
        << "back to the maximised window it left";
    again.showNormal();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !again.isMaximized(); }, 5000));
    Pump(300);
    EXPECT_EQ(again.size(), smaller) << "the normal size it had";
    ExpectNothingClipped(again, "normal again");
}

}  // namespace
}  // namespace zuduze
