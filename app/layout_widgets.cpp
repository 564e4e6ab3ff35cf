// The main window's side of the layout: its frame and place on the screen,
// the key column and logo widgets, the status line and the switch request.
#include "app/inet.h"
#include "core/cp1252.h"
#include "dialogs/controls.h"
#include "screen/twips.h"

namespace zuduze {

namespace {
QString BackgroundCss(QRgb c) {
    return QStringLiteral("background-color: rgb(%1,%2,%3);").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}
}  // namespace

QSizeF TTY::FrameTwips() const { return {twips::FrameWidth(this), twips::FrameHeight(this)}; }

bool TTY::FrameKnown() const { return twips::FrameKnown(this); }

QPointF TTY::PositionTwips() const { return {twips::Left(this), twips::Top(this)}; }

void TTY::PlaceWindow(double left, double top, double width, double height) {
    twips::SetOuterSize(this, width, height);
    twips::Move(this, left, top);
}

bool TTY::KeyColumnShown() const { return !Line6[0]->isHidden(); }

KeyColumnParts TTY::KeyColumnSizes() const {
    KeyColumnParts parts;
    parts.keyWidth = Label2[0]->width();
    parts.separatorWidths = {Line6[0]->BorderWidth(), Line6[1]->BorderWidth()};
    parts.logoWidth = Picture1->width();
    parts.logoHeight = Picture1->height();
    return parts;
}

void TTY::PlaceKeyColumn(const KeyColumnPlace& at) {
    for (size_t i = 0; i < Line6.size(); ++i) {
        // Below the window's bottom edge whatever the size; the top stays clear of the status line.
        Line6[i]->SetLine(at.separatorX[i], at.separatorTop, at.separatorX[i], at.separatorTop + 20000);
        Line6[i]->setVisible(true);
    }
    const int right = at.keysX + Label2[0]->width();
    for (size_t i = 0; i < Label2.size(); ++i) {
        Label2[i]->setVisible(false);
        const int top = Label2[i]->y(), bottom = top + Label2[i]->height();
        Line7[i]->SetLine(at.keysX, top - 1, right, top - 1);
        Line8[i]->SetLine(at.keysX, bottom, right, bottom);
        Label2[i]->move(at.keysX, top);
    }
    Picture1->move(at.logoX, at.logoTop);
}

void TTY::SetKeyColumnVisible(bool visible) {
    Line6[0]->setVisible(visible);
    Line6[1]->setVisible(visible);
    for (size_t i = 0; i < Label2.size(); ++i) {
        Label2[i]->setEnabled(visible);
        Label2[i]->setVisible(visible);
        Line7[i]->setVisible(visible);
        // The filler has no bottom edge: it runs on below the window, however tall.
        Line8[i]->setVisible(visible && i + 1 < Label2.size());
    }
}

void TTY::SetLogoVisible(bool visible) { Picture1->setVisible(visible); }

// The cells lie from the top of the text area, which the layout has just set.
void TTY::SetCellFont(const QFont& font, int cellWidth, int cellHeight) {
    dc_.SetCellFont(font, cellWidth, cellHeight, g.screenTop);
}

void TTY::SetColours(QRgb fore, QRgb back) {
    SetForeColor(fore);
    SetBackColor(back);
}

void TTY::ResetStatusLine() {
    // A message on show gets the plain line back when its time is up.
    if (Timer8.Enabled()) {
        statusSaved = "&HC0C0C0|";
    } else {
        Label1->setText(FromCp1252(notify.RestingStatus()));
        Label1->setStyleSheet(BackgroundCss(0xC0C0C0));
    }
}

void TTY::ShowStatusLine(const std::string& text, QRgb background) {
    Label1->setText(UiText(text));
    Label1->setStyleSheet(BackgroundCss(background));
}

bool TTY::SendSwitchRequest(Emulation emulation) {
    // Both requests go out even if the first fails.
    const BoardProtocol& board = conn.Protocol();
    bool ok = conn.SendAtOnce(std::string(board.switchPrefix));
    ok = conn.SendAtOnce(std::string(board.SwitchRequest(emulation))) && ok;
    Timer5.SetEnabled(true);
    return ok;
}

void TTY::DropConnection() { conn.ForcedDisconnect(); }

}  // namespace zuduze
