// Small builders for the fixed dialogs: labels, buttons and windows placed by twips.
#pragma once

#include <QAbstractButton>
#include <QDialog>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <string>

namespace zuduze {

struct LabelStyle {
    QRgb colour = 0x000000;
    QRgb background = 0xC0C0C0;
    double pointSize = 8.25;
    bool bold = true;
    Qt::Alignment align = Qt::AlignHCenter | Qt::AlignTop;
    bool wrap = true;
};

// One of the program's PNG icons. Named as PNG, so that no image plugin is
// loaded to guess the format (that costs every start some milliseconds).
QIcon ProgramIcon(const QString& resource);

QLabel* MakeLabel(QWidget* parent, const QString& text, int left, int top, int width, int height,
                  const LabelStyle& style = {});
QPushButton* MakeButton(QWidget* parent, const QString& caption, int left, int top, int width, int height,
                        double pointSize = 8.25, bool bold = true);

// Shrinks a label's font until its text shows whole, every word within the
// width and the last line within the height: the design sizes were made for
// a narrower and shorter face, and a cut word or a lost line is worse than a
// smaller one. With designPointSize it starts again from that size (a label
// whose text changes).
void FitLabel(QLabel* label, double designPointSize = 0);

// Pixels the caption of a button is wider than the space its style leaves for it.
int CaptionShortfall(const QAbstractButton* b);
// Lets a caption show whole: an option or check box grows within its parent
// when there is room, otherwise the font shrinks until the caption fits.
void FitCaption(QAbstractButton* b);

// Fixed-size dialog of the given outer design size (twips), light grey.
void SetupFixedDialog(QDialog* d, const QString& caption, int width, int height);

// A program text (Windows ANSI bytes, CR line ends) as a label text.
QString UiText(const std::string& bytes);

// "&Esci" as rich text with the access key underlined (for label captions).
QString AccessKeyRichText(const QString& caption);

// Centres a window on the screen (the message windows do this, not over the main window).
void CentreOnScreen(QWidget* w);

}  // namespace zuduze
