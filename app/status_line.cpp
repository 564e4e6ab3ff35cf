// The status line: its label, the layout's texts and the message that hides
// the line's own text for a while.
#include "app/status_line.h"

#include <QLabel>

#include "app/notify.h"
#include "core/cp1252.h"
#include "dialogs/controls.h"
#include "screen/twips.h"

namespace zuduze {

namespace {

constexpr QRgb kYellow = 0xFFFF00;

QString BackgroundCss(QRgb c) {
    return QStringLiteral("background-color: rgb(%1,%2,%3);").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

}  // namespace

void StatusLine::Build(QWidget* window) {
    Label1 = new QLabel(window);
    Label1->setStyleSheet(QStringLiteral("color: rgb(0,0,0); background-color: rgb(192,192,192);"));
    QFont lf = Label1->font();
    lf.setPointSizeF(8.25);
    lf.setBold(true);
    Label1->setFont(lf);
    twips::Place(Label1, 4030, 36, 17928, 240);
}

void StatusLine::Show(const std::string& text, QRgb background) {
    Label1->setText(UiText(text));
    Label1->setStyleSheet(BackgroundCss(background));
}

void StatusLine::Reset(bool messageShowing) {
    // A message on show gets the plain line back when its time is up.
    if (messageShowing) {
        saved = "&HC0C0C0|";
    } else {
        Label1->clear();
        Label1->setStyleSheet(BackgroundCss(0xC0C0C0));
    }
}

void StatusLine::ShowMessage(const std::string& text) {
    if (saved.find('|') == std::string::npos)
        saved = SavedColourText(LabelBackground(Label1)) + "|" + ToCp1252(Label1->text(), '?');
    SetLabelBackground(Label1, kYellow);
    Label1->setText(FromCp1252(text));
}

void StatusLine::Restore() {
    const size_t bar = saved.find('|');
    if (bar != std::string::npos) {
        SetLabelBackground(Label1, ParseSavedColour(saved.substr(0, bar)));
        Label1->setText(FromCp1252(saved.substr(bar + 1)));
    }
    saved.clear();
}

}  // namespace zuduze
