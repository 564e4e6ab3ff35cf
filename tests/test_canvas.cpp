// Screen configuration text, default colours, layout per emulation and the emulation switch.
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include "core/state.h"
#include "core/old_runtime.h"
#include "screen/canvas.h"
#include "screen/gdi.h"
#include "screen/layout_host.h"
#include "screen/screen_config.h"
#include "screen/twips.h"
#include "tests/tty_fixture.h"
#include "tests/window_manager.h"

// Readable failures for the positions compared below.
inline void PrintTo(const QPointF& p, std::ostream* os) { *os << "(" << p.x() << ", " << p.y() << ")"; }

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
        EXPECT_EQ(StoredValue(g.emulation), c.emu) << c.text;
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
        g.emulation = EmulationFromStored(c.emu);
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

// A window reduced to the numbers the layout reads, recording what it is told.
class FakeLayout : public LayoutHost {
public:
    FakeLayout() {
        g.ceptMinFontSize = 8;
        g.ceptMaxFontSize = 20;
        g.vt100MinFontSize = 9;
        g.vt100MaxFontSize = 14;
        g.fontSize = 12;
        layoutState.centrePending = false;
    }
    Globals& G() override { return g; }
    void DebugTrace(const std::string&) override {}
    void SetWindowFontSize(float pt) override { size = pt; }
    float WindowFontSize() const override { return size; }
    int TextWidthM() const override { return static_cast<int>(size * 0.75f); }
    int TextHeightM() const override { return static_cast<int>(size * 1.5f); }
    QFont WindowFont() const override { return {}; }
    int ScreenTopPx() const override { return 20; }
    QSizeF FrameTwips() const override { return frame; }
    bool FrameKnown() const override { return frameKnown; }
    QPointF PositionTwips() const override { return position; }
    void PlaceWindow(double left, double top, double width, double height) override {
        position = {left, top};
        outer = {width, height};
        calls.push_back("window");
    }
    bool KeepsWindowSize() const override { return keepSize; }
    QSize ClientSizePx() const override { return client; }
    void SetScreenOrigin(QPoint at) override { origin = at; }
    void SetSmallestClientSize(QSize size) override { smallest = size; }
    bool KeyColumnShown() const override { return keysShown; }
    KeyColumnParts KeyColumnSizes() const override { return parts; }
    void PlaceKeyColumn(const KeyColumnPlace& at) override {
        placed = at;
        calls.push_back("place keys");
    }
    void SetKeyColumnVisible(bool visible) override {
        keysShown = visible;
        calls.push_back(visible ? "keys on" : "keys off");
    }
    void SetLogoVisible(bool visible) override { calls.push_back(visible ? "logo on" : "logo off"); }
    void SetCellFont(const QFont&, int, int) override { calls.push_back("cell"); }
    void SetColours(QRgb, QRgb) override { calls.push_back("colours"); }
    void ClearWindow() override { calls.push_back("clear"); }
    void Invalidate() override { calls.push_back("invalidate"); }
    void ResetStatusLine() override { calls.push_back("status"); }
    void ShowStatusLine(const std::string&, QRgb) override {}
    bool SendSwitchRequest(Emulation) override { return true; }
    void DropConnection() override {}

    int Count(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }
    int Index(const std::string& call) const {
        return static_cast<int>(std::find(calls.begin(), calls.end(), call) - calls.begin());
    }

    Globals g;
    float size = 12;
    QSizeF frame{120, 600};
    bool frameKnown = true;
    QPointF position{0, 0};
    QSizeF outer;
    KeyColumnParts parts{60, {1, 2}, 32, 32};
    bool keysShown = false;
    bool keepSize = false;
    QSize client, smallest;
    QPoint origin;
    std::optional<KeyColumnPlace> placed;
    std::vector<std::string> calls;
};

// The limits found from an estimate are those of trying every size from 8 up,
// wherever the screen cuts: at 8 already, in the middle, or nowhere up to 400.
TEST(Layout, FontSizeLimitsAsFoundSizeBySize) {
    const double sw = twips::ScreenWidth(), sh = twips::ScreenHeight();
    struct Case {
        const char* name;
        QSizeF frame;
        float step;  // the realised size moves in steps of this many points
    } cases[] = {
        {"plain frame", {120, 600}, 0},
        {"realised in quarter points", {120, 600}, 0.75f},
        {"wide frame: the width stops first", {sw * 0.8, 600}, 0},
        {"tall frame: the height stops first", {120, sh * 0.8}, 0},
        {"no room even at 8 points", {sw, sh}, 0},
        {"room beyond every size", {-1e9, -1e9}, 0},
    };
    for (const Case& c : cases) {
        auto reference = [&](FakeLayout& w) {
            w.SetWindowFontSize(8);
            Globals& g = w.g;
            g.ceptMinFontSize = g.ceptMaxFontSize = g.vt100MinFontSize = g.vt100MaxFontSize = w.WindowFontSize();
            for (int n = 8; n <= 400; ++n) {
                w.SetWindowFontSize(static_cast<float>(n));
                const double mw = twips::FromPxX(w.TextWidthM()), mh = twips::FromPxY(w.TextHeightM());
                if (c.frame.width() + 80.5 * mw <= sw) g.vt100MaxFontSize = w.WindowFontSize();
                if (c.frame.height() + 24.24 * mh + twips::FromPxY(w.ScreenTopPx()) > sh) break;
                g.ceptMaxFontSize = w.WindowFontSize();
            }
        };
        struct Stepped : FakeLayout {
            float step = 0;
            void SetWindowFontSize(float pt) override { size = step > 0 ? std::floor(pt / step) * step : pt; }
        };
        Stepped expected, found;
        expected.frame = found.frame = c.frame;
        expected.step = found.step = c.step;
        reference(expected);
        ProbeFontSizes(found);
        EXPECT_FLOAT_EQ(found.g.ceptMaxFontSize, expected.g.ceptMaxFontSize) << c.name;
        EXPECT_FLOAT_EQ(found.g.vt100MaxFontSize, expected.g.vt100MaxFontSize) << c.name;
        EXPECT_FLOAT_EQ(found.g.ceptMinFontSize, expected.g.ceptMinFontSize) << c.name;
        EXPECT_FLOAT_EQ(found.WindowFontSize(), expected.WindowFontSize()) << c.name;
    }
}

TEST(Layout, FontSizeClampedToTheEmulationsLimits) {
    struct Case {
        int16_t emulation;
        float wanted, expected;
    } cases[] = {
        {0, 30, 20}, {1, 30, 14}, {0, 5, 8}, {1, 5, 9}, {0, 12, 12}, {1, 12, 12},
        {0, 19.999998f, 20},  // prints as the largest: taken as it
    };
    for (const Case& c : cases) {
        FakeLayout w;
        w.g.emulation = EmulationFromStored(c.emulation);
        w.g.fontSize = c.wanted;
        setscreen(w);
        EXPECT_EQ(w.g.fontSize, c.expected) << c.emulation << " " << c.wanted;
        EXPECT_EQ(w.WindowFontSize(), c.expected) << c.emulation << " " << c.wanted;
    }
}

TEST(Layout, WindowCentredOnceThenKeptOnTheScreen) {
    using Place = std::function<QPointF(QSizeF screen, QSizeF window)>;
    struct Case {
        const char* name;
        bool centre, larger;
        Place start, expected;
    };
    const Case cases[] = {
        {"centred", true, false, [](QSizeF, QSizeF) { return QPointF(5, 5); },
         [](QSizeF s, QSizeF w) { return QPointF((s.width() - w.width()) / 2, (s.height() - w.height()) / 2); }},
        {"kept", false, false, [](QSizeF, QSizeF) { return QPointF(100, 200); },
         [](QSizeF, QSizeF) { return QPointF(100, 200); }},
        {"past the bottom right", false, false, [](QSizeF s, QSizeF) { return QPointF(s.width() - 10, s.height() - 10); },
         [](QSizeF s, QSizeF w) { return QPointF(s.width() - w.width(), s.height() - w.height()); }},
        {"above and left", false, false, [](QSizeF, QSizeF) { return QPointF(-3000, -3000); },
         [](QSizeF, QSizeF) { return QPointF(1, 1); }},
        {"just above the top", false, false, [](QSizeF, QSizeF) { return QPointF(50, -0.5); },
         [](QSizeF, QSizeF) { return QPointF(50, 1); }},
        {"larger than the screen", false, true, [](QSizeF, QSizeF) { return QPointF(500, 500); },
         [](QSizeF, QSizeF) { return QPointF(1, 1); }},
        {"larger and centred", true, true, [](QSizeF, QSizeF) { return QPointF(500, 500); },
         [](QSizeF, QSizeF) { return QPointF(1, 1); }},
    };
    const QSizeF screen(twips::ScreenWidth(), twips::ScreenHeight());
    for (const Case& c : cases) {
        FakeLayout w;
        w.g.emulation = Emulation::Vt100;
        if (c.larger) w.frame = screen;
        setscreen(w);  // learns the window's size
        const QSizeF window = w.outer;
        w.layoutState.centrePending = c.centre;
        w.position = c.start(screen, window);
        setscreen(w);
        EXPECT_EQ(w.position, c.expected(screen, window)) << c.name;
        EXPECT_FALSE(w.layoutState.centrePending) << c.name;
    }
}

TEST(Layout, StartUpLayoutRedoneOnceTheRealFrameIsKnown) {
    // A title bar of 26 pixels was assumed; the window manager's frame is another.
    const QSizeF assumed(2 * twips::PerPixelX(), 28 * twips::PerPixelY());
    struct Case {
        const char* name;
        QSizeF real;
        bool redone;
    } cases[] = {
        {"thinner frame", {2 * twips::PerPixelX(), 21 * twips::PerPixelY()}, true},
        {"as assumed", assumed, false},
    };
    for (const Case& c : cases) {
        FakeLayout known;  // the frame known from the start
        known.frame = c.real;
        known.layoutState.centrePending = true;
        setscreen(known);

        FakeLayout w;
        w.frame = assumed;
        w.frameKnown = false;
        w.layoutState.centrePending = true;
        setscreen(w);
        setscreen(w);  // later layouts before the map keep the place
        w.frame = c.real;
        FrameSettled(w);  // not told yet
        w.calls.clear();
        w.frameKnown = true;
        FrameSettled(w);
        EXPECT_EQ(w.Count("window"), c.redone ? 1 : 0) << c.name;
        EXPECT_EQ(w.Count("place keys"), c.redone ? 1 : 0) << c.name;
        if (c.redone) {
            EXPECT_EQ(w.position, known.position) << c.name;
            EXPECT_EQ(w.outer, known.outer) << c.name;
            ASSERT_TRUE(w.placed && known.placed);
            EXPECT_EQ(w.placed->logoTop, known.placed->logoTop) << c.name;
            EXPECT_EQ(w.calls.back(), "invalidate") << c.name;
            EXPECT_EQ(w.g.nopaint, 0) << c.name << ": the page is drawn again on the cleared image";
        }
        w.calls.clear();
        FrameSettled(w);
        EXPECT_TRUE(w.calls.empty()) << c.name << ": once only";
    }
}

TEST(Layout, KeyColumnRightOfTheTextAndMovedOnlyWithTheCell) {
    FakeLayout w;
    setscreen(w);
    const int k = static_cast<int>(std::lround(40.5 * w.TextWidthM()));
    ASSERT_TRUE(w.placed);
    EXPECT_EQ(w.layoutState.keyColumnLeft, k);
    EXPECT_EQ(w.placed->separatorX, (std::array<int, 2>{k + 1, k + 3}));
    EXPECT_EQ(w.placed->keysX, k + 3);
    EXPECT_EQ(w.placed->separatorTop, w.ScreenTopPx()) << "the top bar stays clear";
    EXPECT_EQ(w.placed->logoX, k + 3 + 14) << "centred under the keys";
    const double bottomPx = w.outer.height() / twips::PerPixelY();
    EXPECT_NEAR(w.placed->logoTop, bottomPx - 3 * 32, 2) << "three logo heights above the bottom";
    EXPECT_TRUE(w.keysShown);

    struct Step {
        int16_t emulation;
        float size;
        bool placed;
        const char* shown;
    } steps[] = {
        {0, 12, false, "keys on"},  // same cell: shown where it is
        {0, 16, true, "keys on"},
        {1, 12, false, "keys off"},
        {1, 12, false, nullptr},    // already hidden: left alone
        {0, 16, false, "keys on"},  // the cell it was placed for
    };
    for (const Step& s : steps) {
        w.calls.clear();
        w.g.emulation = EmulationFromStored(s.emulation);
        w.g.fontSize = s.size;
        w.g.nopaint = 0;
        setscreen(w);
        const std::string at = std::to_string(s.emulation) + " " + std::to_string(s.size);
        EXPECT_EQ(w.Count("place keys"), s.placed ? 1 : 0) << at;
        EXPECT_EQ(w.Count("keys on") + w.Count("keys off"), s.shown ? 1 : 0) << at;
        if (s.shown) {
            EXPECT_EQ(w.Count(s.shown), 1) << at;
        }
    }
}

TEST(Layout, ImageClearedOnceWhenSizeAndColoursAreSet) {
    for (int16_t emulation : {0, 1}) {
        FakeLayout w;
        w.g.emulation = EmulationFromStored(emulation);
        w.g.nextgraf = emulation == 0 ? "70012" : "70112";
        setscreen(w);
        EXPECT_EQ(w.Count("clear"), 1) << emulation;
        EXPECT_LT(w.Index("status"), w.Index("window")) << emulation;
        EXPECT_LT(w.Index("window"), w.Index("clear")) << emulation;
        EXPECT_LT(w.Index("colours"), w.Index("clear")) << emulation;
        EXPECT_LT(w.Index("cell"), w.Index("clear")) << emulation;
        EXPECT_EQ(w.calls.back(), "invalidate") << emulation;
        // The logo comes back only over the cleared CEPT screen.
        EXPECT_EQ(w.Count("logo on"), emulation == 0 ? 1 : 0) << emulation;
        if (emulation == 0) {
            EXPECT_GT(w.Index("logo on"), w.Index("clear"));
        }
        EXPECT_EQ(w.g.nopaint, 1) << "the repaint this asks for is skipped once";
    }
}

using CanvasTest = test::TtyTest;

TEST_F(CanvasTest, VtConfigGivesBlackTextAndEmptiesNextgraf) {
    TTY& w = Make();
    w.Load(false);
    w.g.nextgraf = "70112";
    setscreen(w);
    EXPECT_EQ(w.g.emulation, Emulation::Vt100);
    EXPECT_EQ(w.g.foregroundIndex, 0);
    EXPECT_EQ(w.ForeColor(), PaletteRgb(0));
    EXPECT_EQ(w.BackColor(), PaletteRgb(7));
    EXPECT_TRUE(w.g.nextgraf.empty());
    EXPECT_FALSE(w.softKeys.Label2[0]->isVisible());
    EXPECT_FALSE(w.softKeys.Picture1->isVisible());
    // 80 columns of "M" and 24 rows under the bar.
    EXPECT_EQ(w.width(), 80 * w.TextWidthM());
    EXPECT_EQ(w.height(), 24 * w.TextHeightM() + w.topBar.Line3->Y1());
}

TEST_F(CanvasTest, CeptLayoutHasTheKeyColumn) {
    TTY& w = Make();
    w.Load(false);
    EXPECT_EQ(w.g.emulation, Emulation::Prestel);
    EXPECT_FLOAT_EQ(w.g.fontSize, w.g.ceptMaxFontSize);  // no configured size: the largest
    const int k = static_cast<int>(std::lround(40.5 * w.TextWidthM()));
    EXPECT_EQ(w.layoutState.keyColumnLeft, k);
    for (int i = 0; i < 9; ++i) {
        EXPECT_TRUE(w.softKeys.Label2[i]->isVisible());
        EXPECT_GE(w.softKeys.Label2[i]->x(), k);
    }
    EXPECT_TRUE(w.softKeys.Picture1->isVisible());
    EXPECT_NEAR(w.width(), k + w.softKeys.Label2[0]->width() + 2, 3);
    EXPECT_EQ(w.g.cellWidth, w.TextWidthM());
    EXPECT_EQ(w.g.cellHeight, w.TextHeightM());
    EXPECT_EQ(w.g.screenTop, w.topBar.Line3->Y1());
}

TEST_F(CanvasTest, KeyColumnSeparatorsStopUnderTheTopBar) {
    TTY& w = Make();
    w.Load(false);
    for (float size : {w.g.ceptMinFontSize, w.g.ceptMaxFontSize}) {
        w.g.fontSize = size;
        setscreen(w);
        for (const LineShape* line : w.softKeys.Line6) {
            const QRect r = line->geometry();
            EXPECT_FALSE(r.intersects(w.statusLine.Label1->geometry())) << size;
            EXPECT_EQ(r.top(), w.topBar.Line3->Y1()) << size;
            EXPECT_GE(r.bottom(), w.height() - 1) << size;
        }
    }
}

// Below INVIO the column is plain grey to the window's bottom, however tall
// the window (a dense screen makes it taller than the filler).
TEST_F(CanvasTest, NothingCrossesTheKeyColumnBelowTheKeys) {
    TTY& w = Make();
    w.Load(false);
    w.setFixedHeight(1400);
    Pump(20);
    const QImage shown = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect key = w.softKeys.Label2[7]->geometry();
    const int dpr = static_cast<int>(shown.devicePixelRatio());
    int crossed = 0;
    for (int y = (key.bottom() + 4) * dpr; y < shown.height(); ++y) {
        int dark = 0;
        for (int x = key.left() * dpr; x <= key.right() * dpr; ++x) dark += (shown.pixel(x, y) & 0xFFFFFF) == 0x808080;
        crossed += dark > key.width() * dpr / 2;
    }
    EXPECT_EQ(crossed, 0) << "rows of a line across the column";
}

TEST_F(CanvasTest, StartUpLayoutUnderAWindowManager) {
    if (test::RanUnderWindowManager()) return;
    TTY& w = Make();
    w.Load(false);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(QTest::qWaitFor([&] { return twips::FrameKnown(&w); }, 5000));
    // The welcome page shows on the window as laid out for the real frame.
    const QRgb background = PaletteRgb(w.g.backgroundIndex) & 0xFFFFFF;
    auto drawn = [&] {
        const QImage shown = w.grab().toImage();
        int n = 0;
        for (int y = w.g.screenTop; y < shown.height(); y += 2)
            for (int x = 0; x < w.layoutState.keyColumnLeft; x += 2) n += (shown.pixel(x, y) & 0xFFFFFF) != background;
        return n;
    };
    auto centred = [&] {
        const QRect o = w.frameGeometry(), s = w.screen()->geometry();
        return std::abs(o.left() - (s.width() - o.width()) / 2.0) <= 1 &&
               std::abs(o.top() - (s.height() - o.height()) / 2.0) <= 1;
    };
    // The manager may still move the window, and the page come, once the frame is known.
    (void)QTest::qWaitFor([&] { return centred() && drawn() > 1000; }, 5000);
    const QRect outer = w.frameGeometry(), screen = w.screen()->geometry();
    EXPECT_NEAR(outer.left(), (screen.width() - outer.width()) / 2.0, 1);
    EXPECT_NEAR(outer.top(), (screen.height() - outer.height()) / 2.0, 1);
    EXPECT_GT(drawn(), 1000) << "the screen shows only its background";
    // The logo where any later layout puts it.
    const QPoint logo = w.softKeys.Picture1->pos();
    w.layoutState.keyColumnLeft = 0;
    setscreen(w);
    EXPECT_EQ(w.softKeys.Picture1->pos(), logo);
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
    w.softKeys.Label2[3]->move(5, 5);
    setscreen(w);
    EXPECT_EQ(w.softKeys.Label2[3]->pos(), QPoint(5, 5));
    w.g.fontSize = w.g.ceptMinFontSize;
    setscreen(w);
    EXPECT_EQ(w.softKeys.Label2[3]->x(), w.layoutState.keyColumnLeft + 2);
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

    SwitchEmulation(w, Emulation::Prestel);  // already CEPT
    EXPECT_TRUE(w.g.nextgraf.empty());

    w.g.graphicsSwitchSent = 1;
    SwitchEmulation(w, Emulation::Vt100);
    EXPECT_TRUE(w.g.nextgraf.empty());
    w.g.graphicsSwitchSent = 0;

    w.g.STprg = stprg::kIdle;
    SwitchEmulation(w, Emulation::Vt100);
    ASSERT_EQ(w.g.nextgraf.size(), 3 + SingleText(w.WindowFontSize()).size());
    EXPECT_EQ(w.g.nextgraf[2], '1');
    w.g.nextgraf = "7019";  // a pending one is left as it is
    SwitchEmulation(w, Emulation::Vt100);
    EXPECT_EQ(w.g.nextgraf, "7019");

    w.g.nextgraf.clear();
    w.g.STprg = stprg::kReadingPage;
    SwitchEmulation(w, Emulation::Vt100);
    EXPECT_TRUE(w.g.nextgraf.empty());

    // Connected: both requests reach the board, and the change waits for its answer.
    QTcpServer board;
    ASSERT_TRUE(board.listen(QHostAddress::LocalHost, 0));
    w.conn.STcon = stcon::kOpen;
    w.conn.IPPort1.SetHostName("127.0.0.1");
    w.conn.IPPort1.SetRemotePort(board.serverPort());
    w.conn.IPPort1.SetConnected(true);
    QTcpSocket* peer = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        if (!peer) peer = board.nextPendingConnection();
        return peer && w.conn.IPPort1.Connected();
    }, 3000));
    w.g.STprg = stprg::kOpen;
    w.conn.sendBuffer = "typed";
    SwitchEmulation(w, Emulation::Vt100);
    EXPECT_EQ(w.g.graphicsSwitchSent, 1);
    EXPECT_TRUE(w.Timer5.Enabled());
    EXPECT_EQ(w.statusLine.Label1->text(), QStringLiteral(" Cambio grafica in corso"));
    EXPECT_EQ(w.g.emulation, Emulation::Prestel);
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
    EXPECT_EQ(w.g.emulation, Emulation::Vt100);
    EXPECT_TRUE(w.g.nextgraf.empty());
    EXPECT_EQ(w.width(), 80 * w.TextWidthM());
}

}  // namespace
}  // namespace zuduze
