// Screen configuration text, default colours, layout per emulation and the emulation switch.
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include "core/state.h"
#include "core/old_runtime.h"
#include "screen/canvas.h"
#include "screen/screen_config.h"
#include "screen/twips.h"
#include "tests/tty_fixture.h"

namespace zuduze {
namespace {

TEST(ScreenConfig, ParsesDigitsAndSize) {
    struct Case {
        const char* text;
        int bg, intensity, emu;
        float size;
    } cases[] = {
        {"70112", 7, 0, 1, 12.0f},   {"08013.8", 0, 8, 0, 13.8f}, {"7009.75", 7, 0, 0, 9.75f},
        {"x0a12", 0, 0, 0, 12.0f},   {"701", 7, 0, 1, 0.0f},      {"7", 7, 0, 0, 0.0f},
        {"700abc", 7, 0, 0, 0.0f},   {"", 0, 0, 0, 0.0f},
    };
    for (const Case& c : cases) {
        Globals g;
        g.nextgraf = c.text;
        ParseScreenConfig(g);
        EXPECT_EQ(g.backgroundIndex, c.bg) << c.text;
        EXPECT_EQ(g.intensityOffset, c.intensity) << c.text;
        EXPECT_EQ(g.emulation, c.emu) << c.text;
        EXPECT_FLOAT_EQ(g.fontSize, c.size) << c.text;
        EXPECT_TRUE(g.nextgraf.empty());
    }
}

TEST(ScreenConfig, RoundTripsThroughTheReportedSize) {
    for (const char* text : {"70112", "08013.8", "7009.75", "00114.25", "78010"}) {
        Globals g;
        g.nextgraf = text;
        ParseScreenConfig(g);
        EXPECT_EQ(BuildScreenConfig(g, g.fontSize), text);
    }
}

TEST(ScreenConfig, DefaultForegroundRule) {
    struct Case {
        int emu, bg, intensity, expected;
    } cases[] = {
        {0, 0, 0, 7}, {0, 0, 8, 15}, {0, 7, 0, 15}, {0, 7, 8, 15},
        {1, 0, 0, 7}, {1, 0, 8, 15}, {1, 7, 0, 0},  {1, 7, 8, 0},
    };
    for (const Case& c : cases) {
        Globals g;
        g.emulation = static_cast<int16_t>(c.emu);
        g.backgroundIndex = static_cast<int16_t>(c.bg);
        g.intensityOffset = static_cast<int16_t>(c.intensity);
        DefaultForeground(g);
        EXPECT_EQ(g.foregroundIndex, c.expected) << c.emu << c.bg << c.intensity;
    }
}

TEST(Numbers, StrAndSingleTextAndVal) {
    EXPECT_EQ(Str(5), " 5");
    EXPECT_EQ(Str(0), " 0");
    EXPECT_EQ(Str(-3), "-3");
    EXPECT_EQ(SingleText(12.0f), "12");
    EXPECT_EQ(SingleText(13.8f), "13.8");
    EXPECT_EQ(SingleText(9.75f), "9.75");
    EXPECT_DOUBLE_EQ(Val(" 1 2.5x"), 12.5);
    EXPECT_DOUBLE_EQ(Val("abc"), 0);
    EXPECT_DOUBLE_EQ(Val("1e999999"), 1);  // the exponent is not a number part here
}

using CanvasTest = test::TtyTest;

TEST_F(CanvasTest, VtConfigGivesBlackTextAndEmptiesNextgraf) {
    TTY& w = Make();
    w.Load(false);
    w.g.nextgraf = "70112";
    setscreen(w);
    EXPECT_EQ(w.g.emulation, 1);
    EXPECT_EQ(w.g.foregroundIndex, 0);
    EXPECT_EQ(w.ForeColor(), PaletteRgb(0));
    EXPECT_EQ(w.BackColor(), PaletteRgb(7));
    EXPECT_TRUE(w.g.nextgraf.empty());
    EXPECT_FALSE(w.Label2[0]->isVisible());
    EXPECT_FALSE(w.Picture1->isVisible());
    // 80 columns of "M" and 24 rows under the bar.
    EXPECT_EQ(w.width(), 80 * w.TextWidthM());
    EXPECT_EQ(w.height(), 24 * w.TextHeightM() + w.Line3->Y1());
}

TEST_F(CanvasTest, CeptLayoutHasTheKeyColumn) {
    TTY& w = Make();
    w.Load(false);
    EXPECT_EQ(w.g.emulation, 0);
    EXPECT_FLOAT_EQ(w.g.fontSize, w.g.ceptMaxFontSize);  // no configured size: the largest
    const int k = static_cast<int>(std::lround(40.5 * w.TextWidthM()));
    EXPECT_EQ(w.keyColumnLeft, k);
    for (int i = 0; i < 9; ++i) {
        EXPECT_TRUE(w.Label2[i]->isVisible());
        EXPECT_GE(w.Label2[i]->x(), k);
    }
    EXPECT_TRUE(w.Picture1->isVisible());
    EXPECT_NEAR(w.width(), k + w.Label2[0]->width() + 2, 3);
    EXPECT_EQ(w.g.cellWidth, w.TextWidthM());
    EXPECT_EQ(w.g.cellHeight, w.TextHeightM());
    EXPECT_EQ(w.g.screenTop, w.Line3->Y1());
}

TEST_F(CanvasTest, SizeClampedToTheEmulationLimits) {
    TTY& w = Make();
    w.Load(false);
    struct Case {
        float wanted;
        bool expectMax;
    } cases[] = {{200.0f, true}, {1.0f, false}, {0.0f, false}};
    for (const Case& c : cases) {
        w.g.fontSize = c.wanted;
        setscreen(w);
        EXPECT_FLOAT_EQ(w.g.fontSize, c.expectMax ? w.g.ceptMaxFontSize : w.g.ceptMinFontSize) << c.wanted;
    }
}

TEST_F(CanvasTest, SameSizeDoesNotMoveTheKeyColumnAgain) {
    TTY& w = Make();
    w.Load(false);
    w.Label2[3]->move(5, 5);
    setscreen(w);
    EXPECT_EQ(w.Label2[3]->pos(), QPoint(5, 5));
    w.g.fontSize = w.g.ceptMinFontSize;
    setscreen(w);
    EXPECT_EQ(w.Label2[3]->x(), w.keyColumnLeft + 2);
}

TEST_F(CanvasTest, WindowCentredFirstThenClampedToTheScreen) {
    TTY& w = Make();
    w.Load(false);
    const double sw = twips::ScreenWidth(), sh = twips::ScreenHeight();
    EXPECT_NEAR(twips::Left(&w), (sw - twips::OuterWidth(&w)) / 2, 30);
    EXPECT_NEAR(twips::Top(&w), (sh - twips::OuterHeight(&w)) / 2, 30);
    twips::Move(&w, sw - 100, sh - 100);
    setscreen(w);
    EXPECT_NEAR(twips::Left(&w) + twips::OuterWidth(&w), sw, 30);
    EXPECT_NEAR(twips::Top(&w) + twips::OuterHeight(&w), sh, 30);
    twips::Move(&w, -3000, -3000);
    setscreen(w);
    EXPECT_GE(twips::Left(&w), 0);
    EXPECT_GE(twips::Top(&w), 0);
}

TEST_F(CanvasTest, SwitchEmulationByConnectionState) {
    TTY& w = Make();
    w.Load(false);

    SwitchEmulation(w, 0);  // already CEPT
    EXPECT_TRUE(w.g.nextgraf.empty());

    w.g.graphicsSwitchSent = 1;
    SwitchEmulation(w, 1);
    EXPECT_TRUE(w.g.nextgraf.empty());
    w.g.graphicsSwitchSent = 0;

    w.g.STprg = 0;
    SwitchEmulation(w, 1);
    ASSERT_EQ(w.g.nextgraf.size(), 3 + SingleText(w.WindowFontSize()).size());
    EXPECT_EQ(w.g.nextgraf[2], '1');
    w.g.nextgraf = "7019";  // a pending one is left as it is
    SwitchEmulation(w, 1);
    EXPECT_EQ(w.g.nextgraf, "7019");

    w.g.nextgraf.clear();
    w.g.STprg = 3;
    SwitchEmulation(w, 1);
    EXPECT_TRUE(w.g.nextgraf.empty());

    // Connected: both requests reach the board, and the change waits for its answer.
    QTcpServer board;
    ASSERT_TRUE(board.listen(QHostAddress::LocalHost, 0));
    w.g.STcon = 999;
    w.conn.IPPort1.SetHostName("127.0.0.1");
    w.conn.IPPort1.SetRemotePort(board.serverPort());
    w.conn.IPPort1.SetConnected(true);
    QTcpSocket* peer = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        if (!peer) peer = board.nextPendingConnection();
        return peer && w.conn.IPPort1.Connected();
    }, 3000));
    w.g.STprg = 2;
    w.g.sendBuffer = "typed";
    SwitchEmulation(w, 1);
    EXPECT_EQ(w.g.graphicsSwitchSent, 1);
    EXPECT_TRUE(w.Timer5.Enabled());
    EXPECT_EQ(w.Label1->text(), QStringLiteral(" Cambio grafica in corso"));
    EXPECT_EQ(w.g.emulation, 0);
    EXPECT_EQ(w.g.nextgraf[2], '1');
    QByteArray got;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        got += peer->readAll();
        return got.size() >= 7;
    }, 3000));
    EXPECT_EQ(got.toStdString(), "*#\rAS8\r") << "each request replaces what was typed";
    EXPECT_TRUE(dialogsSeen.empty());
}

TEST_F(CanvasTest, PendingConfigAppliedByTheNextRepaint) {
    TTY& w = Make();
    w.Load(false);
    Pump(20);
    w.g.nextgraf = "00110";
    w.Repaint();
    EXPECT_EQ(w.g.emulation, 1);
    EXPECT_TRUE(w.g.nextgraf.empty());
    EXPECT_EQ(w.width(), 80 * w.TextWidthM());
}

}  // namespace
}  // namespace zuduze
