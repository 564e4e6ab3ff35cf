// Options window: layout, opening order and its slider quirks, OK and Abbandona.
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <gtest/gtest.h>

#include "dialogs/form10.h"
#include "dialogs/form11.h"
#include "dialogs/form5.h"
#include "screen/canvas.h"
#include "screen/gdi.h"
#include "tests/test_dialogs_util.h"
#include "tests/tty_fixture.h"

namespace zuduze {
namespace {

class Form5Test : public test::TtyTest {
protected:
    // A started program at a known screen: Prestel, 12 points, limits 8.25..15 (CEPT) and 8.25..11.25 (VT100).
    TTY& Started(float size = 12) {
        TTY& w = Make();
        w.Load(false);
        Pump(20);
        Globals& g = w.g;
        g.ceptMinFontSize = g.vt100MinFontSize = 8.25f;
        g.ceptMaxFontSize = 15;
        g.vt100MaxFontSize = 11.25f;
        w.SetWindowFontSize(size);
        g.fontSize = w.WindowFontSize();
        g.backgroundIndex = g.intensityOffset = 0;
        g.emulation = Emulation::Prestel;
        g.nextgraf.clear();
        return w;
    }
    static float PreviewSize(const Form5& f) { return static_cast<float>(f.Label2->font().pointSizeF()); }
};

TEST_F(Form5Test, LayoutCaptionsAndFocusOrder) {
    TTY& w = Started();
    Form5 f(w);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("T A V   V O r  - Menu'  opzioni"));
    EXPECT_EQ(f.size(), QSize(twips::ToPxX(7176), twips::ToPxY(2496)));
    test::ExpectPlaced({
        {f.Frame1, 120, 0, 2292, 1212, "Frame1"},       {f.Frame6, 120, 1240, 2292, 1176, "Frame6"},
        {f.Frame3, 2520, 0, 1092, 1224, "Frame3"},      {f.Frame4, 2520, 1220, 1092, 1188, "Frame4"},
        {f.Frame2, 3720, 0, 1932, 1224, "Frame2"},      {f.Frame7, 3720, 1224, 1932, 732, "Frame7"},
        {f.Frame5, 5760, 600, 1332, 1332, "Frame5"},    {f.Option1[0], 120, 360, 1932, 192, "Option1(0)"},
        {f.Option1[1], 120, 600, 1932, 192, "Option1(1)"}, {f.Option1[2], 120, 840, 2052, 192, "Option1(2)"},
        {f.Option3[0], 120, 360, 1812, 252, "Option3(0)"}, {f.Option3[1], 120, 600, 1812, 252, "Option3(1)"},
        {f.Option3[2], 120, 840, 2052, 252, "Option3(2)"}, {f.Option6[0], 120, 360, 852, 252, "Option6(0)"},
        {f.Option6[1], 120, 720, 852, 252, "Option6(1)"}, {f.Option4[1], 120, 360, 800, 192, "Option4(1)"},
        {f.Option4[0], 120, 720, 800, 192, "Option4(0)"}, {f.Label2, 120, 360, 1692, 492, "Label2"},
        {f.HScroll1, 120, 840, 1692, 252, "HScroll1"},    {f.Option2[1], 120, 360, 492, 252, "Option2(1)"},
        {f.Option8[0], 240, 360, 975, 255, "Option8(0)"},
        {f.Option8[1], 240, 720, 975, 255, "Option8(1)"}, {f.Command4, 5760, 120, 372, 372, "Command4"},
        {f.Command3, 6240, 120, 852, 372, "Command3"},    {f.Command2, 3840, 2040, 1572, 372, "Command2"},
        {f.Command1, 5520, 2040, 1572, 372, "Command1"},
    });
    // "No" grows to the right within its frame when its caption needs it.
    const QRect no = f.Option2[0]->geometry();
    EXPECT_EQ(no.topLeft(), QPoint(twips::ToPxX(1200), twips::ToPxY(360)));
    EXPECT_EQ(no.height(), twips::ToPxY(252));
    EXPECT_GE(no.width(), twips::ToPxX(492));
    EXPECT_LT(no.right(), f.Frame7->contentsRect().right());
    struct Caption {
        const QWidget* w;
        QString text;
    } captions[] = {
        {f.Frame1, "da icona a finestra"}, {f.Frame6, "primo piano"}, {f.Frame3, "sfondo"},
        {f.Frame4, "Intensita'"},          {f.Frame2, "Dimensioni"},  {f.Frame7, "Beep"},
        {f.Frame5, "Emulaz."},             {f.Option1[1], "Al primo carattere"},
        {f.Option3[2], "Per messaggi privati"}, {f.Option6[0], "&nero"}, {f.Option6[1], "&grigio"},
        {f.Option4[1], "Al&ta"},           {f.Option4[0], "&Bassa"},  {f.Option2[1], "Si"},
        {f.Option2[0], "No"},              {f.Option8[0], "&Prestel"}, {f.Option8[1], "&VT100"},
        {f.Command4, "&?"},                {f.Command3, "Tasti &>>"}, {f.Command2, "&OK"},
        {f.Command1, "&Abbandona"},
    };
    for (const Caption& c : captions) {
        const QString text = qobject_cast<const QGroupBox*>(c.w) ? static_cast<const QGroupBox*>(c.w)->title()
                                                                 : static_cast<const QAbstractButton*>(c.w)->text();
        EXPECT_EQ(text, c.text);
    }
    QString sample;
    for (int i = 0; i < 18; ++i) sample += QStringLiteral("TAV VOr ");
    EXPECT_EQ(f.Label2->text(), sample);
    EXPECT_FALSE(f.Label2->isEnabled());
    EXPECT_FALSE(f.Command1->isDefault() || f.Command2->isDefault());
    test::ExpectFocusOrder({f.Command1, f.Command2, f.HScroll1, f.Option4[0], f.Option6[0], f.Option6[1],
                            f.Option4[1], f.Option8[0], f.Option8[1], f.Command3, f.Option1[1], f.Option1[0],
                            f.Option1[2], f.Option3[1], f.Option3[0], f.Option3[2], f.Command4, f.Option2[0],
                            f.Option2[1]});
}

TEST_F(Form5Test, OpensOnTheProgramSettings) {
    TTY& w = Started(9.75f);
    Globals& g = w.g;
    g.restoreMode = 2;
    g.frontMode = 1;
    g.soundOn = 1;
    g.backgroundIndex = 7;
    g.intensityOffset = 8;
    Form5 f(w);
    EXPECT_TRUE(f.Option1[2]->isChecked());
    EXPECT_TRUE(f.Option3[1]->isChecked());
    EXPECT_TRUE(f.Option2[1]->isChecked());
    EXPECT_TRUE(f.Option6[1]->isChecked());
    EXPECT_TRUE(f.Option4[1]->isChecked());
    EXPECT_TRUE(f.Option8[0]->isChecked());
    EXPECT_EQ(f.chosenRestoreMode, 2);
    EXPECT_EQ(f.chosenFrontMode, 1);
    EXPECT_EQ(f.chosenSound, 1);
    EXPECT_EQ(f.chosenBackground, 7);
    EXPECT_EQ(f.chosenIntensity, 8);
    EXPECT_EQ(f.chosenEmulation, 0);
    EXPECT_FLOAT_EQ(ChosenFontSize(w), 9.75f);
    EXPECT_FLOAT_EQ(PreviewSize(f), 9.75f);
}

// First opening: the slider at the emulation's minimum, the preview at the
// current size; a later opening finds the slider where the working size was.
TEST_F(Form5Test, SliderOnFirstAndLaterOpenings) {
    TTY& w = Started(12);
    EXPECT_FLOAT_EQ(ChosenFontSize(w), 0);
    {
        Form5 f(w);
        EXPECT_EQ(f.HScroll1->minimum(), 82);  // 8.25 points, rounded half to even
        EXPECT_EQ(f.HScroll1->maximum(), 150);
        EXPECT_EQ(f.HScroll1->value(), 82);
        EXPECT_FLOAT_EQ(PreviewSize(f), 12);
        EXPECT_FLOAT_EQ(ChosenFontSize(w), 12);
        f.HScroll1->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        EXPECT_EQ(f.HScroll1->value(), 83);
        EXPECT_FLOAT_EQ(ChosenFontSize(w), 8.3f);
        EXPECT_FLOAT_EQ(PreviewSize(f), 8.3f);
        f.HScroll1->setValue(131);
        f.Command1->click();
    }
    EXPECT_FLOAT_EQ(ChosenFontSize(w), 13.1f);  // kept, although nothing changed
    EXPECT_TRUE(w.g.nextgraf.empty());
    Form5 again(w);
    EXPECT_EQ(again.HScroll1->value(), 131);
    EXPECT_FLOAT_EQ(PreviewSize(again), 12);
}

TEST_F(Form5Test, OkWithoutChangesLeavesTheScreenAlone) {
    for (float size : {12.0f, 12.75f, 9.75f}) {
        TTY& w = Started(size);
        w.g.restoreMode = 1;
        for (int opening = 0; opening < 2; ++opening) {
            Form5 f(w);
            f.Command2->click();
            EXPECT_TRUE(w.g.nextgraf.empty()) << size << " opening " << opening;
            EXPECT_EQ(w.g.restoreMode, 1);
            EXPECT_EQ(w.g.emulation, Emulation::Prestel);
        }
    }
}

TEST_F(Form5Test, TenthsOfAPointReachTheScreenConfiguration) {
    TTY& w = Started(12);
    w.g.ceptMinFontSize = 6;
    w.g.graphicsSwitchSent = 1;  // keeps the change pending for the check
    Form5 f(w);
    f.HScroll1->setValue(78);
    EXPECT_FLOAT_EQ(PreviewSize(f), 7.8f);
    f.Command2->click();
    EXPECT_EQ(w.g.nextgraf, "0007.8");
}

TEST_F(Form5Test, BackgroundIsAppliedToTheWholeScreenByTheNextRepaint) {
    struct Case {
        int button;  // Option6: 0 "&nero", 1 "&grigio"
        int16_t from, to;
        const char* nextgraf;
    } cases[] = {{0, 7, 0, "08012"}, {1, 0, 7, "78012"}};
    for (const Case& c : cases) {
        TTY& w = Started(12);
        w.g.intensityOffset = 8;
        w.g.backgroundIndex = c.from;
        setscreen(w);
        Pump(20);
        ASSERT_EQ(w.BackColor(), PaletteRgb(c.from));
        Form5 f(w);
        f.Option6[c.button]->click();
        EXPECT_EQ(f.chosenBackground, c.to);
        f.Command2->click();
        EXPECT_EQ(w.g.nextgraf, c.nextgraf);
        Pump(20);
        EXPECT_TRUE(w.g.nextgraf.empty());
        EXPECT_EQ(w.g.backgroundIndex, c.to);
        EXPECT_EQ(w.BackColor(), PaletteRgb(c.to));
        // The half column between the text and the keys is no decoder's cell.
        const int x = (40 * w.g.cellWidth + w.layoutState.keyColumnLeft) / 2;
        const QImage& image = w.Image().Image();
        for (int y : {w.g.screenTop + 2, image.height() / 2, image.height() - 2})
            EXPECT_EQ(image.pixel(x, y) & 0xFFFFFF, PaletteRgb(c.to)) << c.button << " at y " << y;
    }
}

TEST_F(Form5Test, Vt100PullsTheSizeIntoItsRange) {
    TTY& w = Started(15);
    Form5 f(w);
    f.HScroll1->setValue(140);
    f.Option8[1]->click();
    EXPECT_EQ(f.chosenEmulation, 1);
    EXPECT_EQ(f.HScroll1->maximum(), 112);  // 11.25 points
    EXPECT_EQ(f.HScroll1->value(), 112);
    EXPECT_FLOAT_EQ(ChosenFontSize(w), 11.2f);
    EXPECT_FLOAT_EQ(PreviewSize(f), 11.2f);
    f.HScroll1->setValue(150);
    EXPECT_EQ(f.HScroll1->value(), 112);  // the slider cannot leave the range
}

TEST_F(Form5Test, EmulationButtonsOnlyWhileIdleOrConnected) {
    for (int16_t state : {0, 1, 2, 3, 4, 5}) {
        TTY& w = Started();
        w.g.STprg = state;
        Form5 f(w);
        const bool enabled = state == 0 || state == 2;
        EXPECT_EQ(f.Option8[0]->isEnabled(), enabled) << state;
        EXPECT_EQ(f.Option8[1]->isEnabled(), enabled) << state;
        EXPECT_TRUE(f.Option6[1]->isEnabled());
        EXPECT_TRUE(f.HScroll1->isEnabled());
    }
}

TEST_F(Form5Test, ReopeningShowsAPendingChange) {
    TTY& w = Started(12);
    w.g.graphicsSwitchSent = 1;  // the repaint leaves nextgraf alone
    {
        Form5 f(w);
        f.Option6[1]->click();
        f.Option4[1]->click();
        f.HScroll1->setValue(96);
        f.Command2->click();
    }
    ASSERT_EQ(w.g.nextgraf, "7809.6");
    Pump(20);
    Form5 again(w);
    EXPECT_TRUE(again.Option6[1]->isChecked());
    EXPECT_TRUE(again.Option4[1]->isChecked());
    EXPECT_FLOAT_EQ(ChosenFontSize(w), 9.6f);
    EXPECT_EQ(again.HScroll1->value(), 96);
    // Putting the screen's values back cancels the pending change.
    again.Option6[0]->click();
    again.Option4[0]->click();
    again.HScroll1->setValue(120);
    again.Command2->click();
    EXPECT_TRUE(w.g.nextgraf.empty());
}

TEST_F(Form5Test, AbbandonaChangesNothing) {
    TTY& w = Started(12);
    Globals& g = w.g;
    g.nextgraf = "70012";
    g.graphicsSwitchSent = 1;
    Form5 f(w);
    for (auto* b : {f.Option1[2], f.Option3[2], f.Option2[1], f.Option6[0], f.Option4[1], f.Option8[1]}) b->click();
    g.nopaint = 1;
    f.Command1->click();
    EXPECT_EQ(g.nextgraf, "70012");
    EXPECT_EQ(g.restoreMode, 0);
    EXPECT_EQ(g.frontMode, 0);
    EXPECT_EQ(g.soundOn, 0);
    EXPECT_EQ(g.emulation, Emulation::Prestel);
    EXPECT_EQ(g.nopaint, 0);
}

TEST_F(Form5Test, OkSetsTheReactionsAndSwitchesTheEmulation) {
    for (int16_t state : {0, 2}) {
        TTY& w = Started(12);
        Globals& g = w.g;
        g.STprg = state;
        Form5 f(w);
        f.Option1[1]->click();
        f.Option3[2]->click();
        f.Option2[1]->click();
        f.Option8[1]->click();
        EXPECT_FLOAT_EQ(ChosenFontSize(w), 11.2f);
        f.HScroll1->setValue(110);
        f.Command2->click();
        EXPECT_EQ(g.restoreMode, 1);
        EXPECT_EQ(g.frontMode, 2);
        EXPECT_EQ(g.soundOn, 1);
        if (state == 0) {
            EXPECT_EQ(g.nextgraf, "00111");
            Pump(20);
            EXPECT_EQ(g.emulation, Emulation::Vt100);
            EXPECT_FLOAT_EQ(g.fontSize, 11);
        } else {
            // The board was asked; or the request failed and the connection was dropped.
            const bool dropped =
                std::find(dialogsSeen.begin(), dialogsSeen.end(), "zuduze::Form7") != dialogsSeen.end();
            EXPECT_TRUE(g.graphicsSwitchSent == 1 || dropped);
            if (!dropped) {
                EXPECT_EQ(g.nextgraf, "00111");
            }
        }
    }
}

// While a connection is being made a pending emulation change is dropped on OK.
TEST_F(Form5Test, OkWhileConnectingDropsTheEmulationChange) {
    TTY& w = Started(12);
    Globals& g = w.g;
    g.nextgraf = "00112";  // accepted earlier, before the connection started
    g.STprg = stprg::kConnecting;
    Form5 f(w);
    EXPECT_TRUE(f.Option8[1]->isChecked());
    EXPECT_FALSE(f.Option8[1]->isEnabled());
    f.Command2->click();
    EXPECT_TRUE(g.nextgraf.empty());
    EXPECT_EQ(g.emulation, Emulation::Prestel);
}

TEST_F(Form5Test, OpensTheKeyEditorAndItsHelp) {
    TTY& w = Started();
    answer = [&](QDialog& d) {
        if (auto* f = qobject_cast<Form5*>(&d)) {
            EXPECT_EQ(w.g.nopaint, 0);
            f->Command3->click();
            f->Command4->click();
            f->Command1->click();
        } else {
            d.reject();
        }
    };
    w.g.nopaint = 1;
    w.OpenOptions();
    EXPECT_EQ(dialogsSeen, (std::vector<std::string>{"zuduze::Form5", "zuduze::Form10", "zuduze::Form11"}));
    EXPECT_EQ(w.g.helpPage, 5);
}

}  // namespace
}  // namespace zuduze
