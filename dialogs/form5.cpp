// Form5: the options window. The screen settings leave as a pending screen
// configuration text; the reaction settings are set directly on OK.
#include "dialogs/form5.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVariant>
#include <algorithm>
#include <cmath>

#include "core/cp1252.h"
#include "core/old_runtime.h"
#include "core/state.h"
#include "dialogs/controls.h"
#include "dialogs/dialog_face.h"
#include "dialogs/dialog_host.h"
#include "screen/screen_config.h"
#include "screen/twips.h"

namespace zuduze {

namespace {

constexpr const char* kChosenFontSizeProperty = "zuduze.chosenFontSize";
constexpr int kSliderMax = 32767;

// A single stored into a 16-bit slider property: rounded half to even.
int SliderUnits(float v) {
    const double r = std::nearbyint(static_cast<double>(v));
    return static_cast<int>(std::clamp(r, -32768.0, 32767.0));
}

// An option index read from a setting: anything out of range selects the first.
int Index(int value, int count) { return value >= 0 && value < count ? value : 0; }

QGroupBox* MakeFrame(QWidget* parent, const char* caption, int left, int top, int width, int height) {
    auto* f = new QGroupBox(FromCp1252(caption), parent);
    QFont font = f->font();
    font.setPointSizeF(9.6);
    font.setBold(true);
    f->setFont(font);
    f->setStyleSheet(QStringLiteral(
        "QGroupBox { background-color: rgb(192,192,192); border: 1px solid rgb(128,128,128);"
        " margin-top: 7px; }"
        "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 6px;"
        " padding: 0 2px; color: rgb(255,255,0); }"));
    twips::Place(f, left, top, width, height);
    return f;
}

QRadioButton* MakeOption(QGroupBox* frame, const char* caption, int left, int top, int width, int height) {
    auto* b = new QRadioButton(FromCp1252(caption), frame);
    // The frame's style sheet keeps its face from reaching the button by itself.
    QFont font = frame->font();
    font.setPointSizeF(8.25);
    font.setBold(true);
    b->setFont(font);
    b->setStyleSheet(QStringLiteral("color: black; background-color: rgb(192,192,192);"));
    twips::Place(b, left, top, width, height);
    FitCaption(b);
    return b;
}

}  // namespace

float ChosenFontSize(DialogHost& main) { return main.Window()->property(kChosenFontSizeProperty).toFloat(); }
void SetChosenFontSize(DialogHost& main, float size) { main.Window()->setProperty(kChosenFontSizeProperty, size); }

Form5::Form5(DialogHost& main) : QDialog(main.Window()), main_(main) {
    SetupFixedDialog(this, QStringLiteral("T A V   V O r  - Menu'  opzioni"), 7176, 2496);
    UseDialogFace(this);

    Frame1 = MakeFrame(this, "da icona a finestra", 120, 0, 2292, 1212);
    Frame6 = MakeFrame(this, "primo piano", 120, 1240, 2292, 1176);
    Frame3 = MakeFrame(this, "sfondo", 2520, 0, 1092, 1224);
    Frame4 = MakeFrame(this, "Intensita'", 2520, 1220, 1092, 1188);
    Frame2 = MakeFrame(this, "Dimensioni", 3720, 0, 1932, 1224);
    Frame7 = MakeFrame(this, "Beep", 3720, 1224, 1932, 732);
    Frame5 = MakeFrame(this, "Emulaz.", 5760, 600, 1332, 1332);

    static const char* const reactions[3] = {"Inattiva", "Al primo carattere", "Per messaggi privati"};
    for (int i = 0; i < 3; ++i) {
        Option1[i] = MakeOption(Frame1, reactions[i], 120, 360 + 240 * i, i == 2 ? 2052 : 1932, 192);
        Option3[i] = MakeOption(Frame6, reactions[i], 120, 360 + 240 * i, i == 2 ? 2052 : 1812, 252);
    }
    Option6[0] = MakeOption(Frame3, "&nero", 120, 360, 852, 252);
    Option6[1] = MakeOption(Frame3, "&grigio", 120, 720, 852, 252);
    Option4[1] = MakeOption(Frame4, "Al&ta", 120, 360, 800, 192);
    Option4[0] = MakeOption(Frame4, "&Bassa", 120, 720, 800, 192);
    Option2[1] = MakeOption(Frame7, "Si", 120, 360, 492, 252);
    Option2[0] = MakeOption(Frame7, "No", 1200, 360, 492, 252);
    Option8[0] = MakeOption(Frame5, "&Prestel", 240, 360, 975, 255);
    Option8[1] = MakeOption(Frame5, "&VT100", 240, 720, 975, 255);

    LabelStyle preview;
    preview.colour = 0xC0C0C0;
    preview.background = 0x000000;
    preview.bold = false;
    preview.align = Qt::AlignLeft | Qt::AlignTop;
    QString sample;
    for (int i = 0; i < 18; ++i) sample += QStringLiteral("TAV VOr ");
    Label2 = MakeLabel(Frame2, sample, 120, 360, 1692, 492, preview);
    QFont pf(main_.WindowFontName());
    pf.setPointSizeF(8.25);
    Label2->setFont(pf);
    Label2->setEnabled(false);

    HScroll1 = new QScrollBar(Qt::Horizontal, Frame2);
    twips::Place(HScroll1, 120, 840, 1692, 252);
    HScroll1->setSingleStep(1);
    HScroll1->setPageStep(10);
    HScroll1->setFocusPolicy(Qt::StrongFocus);  // in the focus order; the arrow keys move it
    {
        // The slider stands where the working size left it.
        const QSignalBlocker quiet(HScroll1);
        HScroll1->setRange(0, kSliderMax);
        HScroll1->setValue(std::clamp(SliderUnits(ChosenFontSize(main_) * 10), 0, kSliderMax));
    }

    Command4 = MakeButton(this, QStringLiteral("&?"), 5760, 120, 372, 372, 12);
    Command3 = MakeButton(this, QStringLiteral("Tasti &>>"), 6240, 120, 852, 372);
    Command2 = MakeButton(this, QStringLiteral("&OK"), 3840, 2040, 1572, 372);
    Command1 = MakeButton(this, QStringLiteral("&Abbandona"), 5520, 2040, 1572, 372);

    QWidget* const order[] = {Command1,   Command2,   HScroll1,   Option4[0], Option6[0], Option6[1], Option4[1],
                              Option8[0], Option8[1], Command3,   Option1[1], Option1[0], Option1[2], Option3[1],
                              Option3[0], Option3[2], Command4,   Option2[0], Option2[1]};
    for (size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);

    for (int i = 0; i < 3; ++i) {
        connect(Option1[i], &QRadioButton::clicked, this, [this, i] { Option1Click(i); });
        connect(Option3[i], &QRadioButton::clicked, this, [this, i] { Option3Click(i); });
    }
    for (int i = 0; i < 2; ++i) {
        connect(Option2[i], &QRadioButton::clicked, this, [this, i] { Option2Click(i); });
        connect(Option6[i], &QRadioButton::clicked, this, [this, i] { Option6Click(i); });
        connect(Option4[i], &QRadioButton::clicked, this, [this, i] { Option4Click(i); });
        connect(Option8[i], &QRadioButton::clicked, this, [this, i] { Option8Click(i); });
    }
    connect(HScroll1, &QScrollBar::valueChanged, this, [this] { HScroll1Change(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { main_.OpenFunctionKeys(); });
    connect(Command4, &QPushButton::clicked, this, [this] { main_.OpenHelp(5); });

    Load();
}

void Form5::showEvent(QShowEvent* e) {
    main_.CenterOverMain(this);
    main_.G().nopaint = 0;
    QDialog::showEvent(e);
}

void Form5::Load() {
    Globals& g = main_.G();
    g.nopaint = 0;
    const int restore = Index(g.restoreMode, 3), sound = Index(g.soundOn, 2), front = Index(g.frontMode, 3);
    Option1[restore]->setChecked(true);
    Option1Click(restore);
    Option2[sound]->setChecked(true);
    Option2Click(sound);
    Option3[front]->setChecked(true);
    Option3Click(front);

    // A change accepted earlier and not yet applied wins over the screen.
    const std::string config = !g.nextgraf.empty() ? g.nextgraf : BuildScreenConfig(g, main_.WindowFontSize());
    const int d1 = config.size() > 0 ? DigitValue(config[0]) : 0;
    const int d2 = config.size() > 1 ? DigitValue(config[1]) : 0;
    const int d3 = config.size() > 2 ? DigitValue(config[2]) : 0;
    Option6[d1 / 6]->setChecked(true);
    Option6Click(d1 / 6);
    Option4[d2 / 7]->setChecked(true);
    Option4Click(d2 / 7);
    const int emu = d3 == 1 ? 1 : 0;
    Option8[emu]->setChecked(true);
    Option8Click(emu);

    // The size read here is shown in the preview; the slider stays put.
    SetChosenFontSize(main_, config.size() > 3 ? static_cast<float>(Val(config.substr(3))) : 0.0f);
    const float size = ChosenFontSize(main_);
    if (size > 0) {
        QFont f = Label2->font();
        f.setPointSizeF(size);
        Label2->setFont(f);
    }

    if (g.STprg != stprg::kIdle && g.STprg != stprg::kOpen) {
        Option8[0]->setEnabled(false);
        Option8[1]->setEnabled(false);
    }
}

void Form5::Option1Click(int i) { chosenRestoreMode = static_cast<int16_t>(i); }
void Form5::Option3Click(int i) { chosenFrontMode = static_cast<int16_t>(i); }
void Form5::Option2Click(int i) { chosenSound = static_cast<int16_t>(i); }
void Form5::Option6Click(int i) { chosenBackground = static_cast<int16_t>(7 * i); }
void Form5::Option4Click(int i) { chosenIntensity = static_cast<int16_t>(8 * i); }

void Form5::Option8Click(int i) {
    chosenEmulation = static_cast<int16_t>(i);
    UpdateSizeRange();
}

void Form5::HScroll1Change() {
    const float size = static_cast<float>(HScroll1->value()) / 10.0f;
    SetChosenFontSize(main_, size);
    if (size > 0) {
        QFont f = Label2->font();
        f.setPointSizeF(size);
        Label2->setFont(f);
    }
}

void Form5::UpdateSizeRange() {
    const Globals& g = main_.G();
    const float maxSize = chosenEmulation == 0 ? g.ceptMaxFontSize : g.vt100MaxFontSize;
    const float minSize = chosenEmulation == 0 ? g.ceptMinFontSize : g.vt100MinFontSize;
    const int maxUnits = SliderUnits(maxSize * 10), minUnits = SliderUnits(minSize * 10);
    // Each of these may move the value, and a moved value is a change.
    HScroll1->setMaximum(maxUnits);
    HScroll1->setMinimum(minUnits);
    float size = ChosenFontSize(main_);
    if (size * 10 > static_cast<float>(maxUnits))
        size = static_cast<float>(maxUnits) / 10.0f;
    else if (size * 10 < static_cast<float>(minUnits))
        size = static_cast<float>(minUnits) / 10.0f;
    SetChosenFontSize(main_, size);
    HScroll1->setValue(SliderUnits(size * 10));
}

void Form5::Command2Click() {
    Globals& g = main_.G();
    const std::string current = BuildScreenConfig(g, main_.WindowFontSize());
    g.nextgraf = std::to_string(chosenBackground) + std::to_string(chosenIntensity) +
                 std::to_string(chosenEmulation) + SingleText(ChosenFontSize(main_));
    g.frontMode = chosenFrontMode;
    g.restoreMode = chosenRestoreMode;
    g.soundOn = chosenSound;
    const Emulation chosen = EmulationFromStored(chosenEmulation);
    if (g.emulation != chosen) main_.SwitchEmulation(chosen);
    // Nothing on the screen would change: drop this and any earlier pending change.
    if (current == g.nextgraf) g.nextgraf.clear();
    accept();
    main_.Invalidate();
}

void Form5::Command1Click() {
    reject();
    main_.G().nopaint = 0;
}

}  // namespace zuduze
