// Form5 (OptionsDialog): the options window (reaction to incoming text, beep, background,
// intensity, emulation and character size).
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace zuduze {

class DialogHost;

// The options window's working character size: kept between openings for
// the life of the program (of this main window), 0 at start.
float ChosenFontSize(DialogHost& main);
void SetChosenFontSize(DialogHost& main, float size);

class Form5 : public QDialog {
    Q_OBJECT
public:
    explicit Form5(DialogHost& main);

    QGroupBox *Frame1, *Frame2, *Frame3, *Frame4, *Frame5, *Frame6, *Frame7;
    std::array<QRadioButton*, 3> Option1{};  // da icona a finestra
    std::array<QRadioButton*, 3> Option3{};  // primo piano
    std::array<QRadioButton*, 2> Option6{};  // sfondo: nero, grigio
    std::array<QRadioButton*, 2> Option4{};  // intensita': (0) Bassa, (1) Alta
    std::array<QRadioButton*, 2> Option2{};  // beep: (0) No, (1) Si
    std::array<QRadioButton*, 2> Option8{};  // emulazione: Prestel, VT100
    QLabel* Label2;                          // size preview
    QScrollBar* HScroll1;                    // size in tenths of a point
    QPushButton* Command1;                   // "&Abbandona"
    QPushButton* Command2;                   // "&OK"
    QPushButton* Command3;                   // "Tasti &>>"
    QPushButton* Command4;                   // "&?"

    // Dialog state.
    int16_t chosenRestoreMode = 0, chosenFrontMode = 0, chosenSound = 0;
    int16_t chosenBackground = 0, chosenIntensity = 0, chosenEmulation = 0;

    // Handlers, also run when an option is selected from code.
    void Option1Click(int i);
    void Option3Click(int i);
    void Option2Click(int i);
    void Option6Click(int i);
    void Option4Click(int i);
    void Option8Click(int i);
    void HScroll1Change();
    void UpdateSizeRange();
    void Command2Click();  // OK
    void Command1Click();  // Abbandona

protected:
    void showEvent(QShowEvent* e) override;

private:
    void Load();
    void Select(QRadioButton* b);
    DialogHost& main_;
};

using OptionsDialog = Form5;

}  // namespace zuduze
