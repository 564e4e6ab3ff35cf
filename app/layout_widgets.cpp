// The main window's side of the layout: its frame and place on the screen,
// the key column and the status line it hands on, and the switch request.
#include "app/inet.h"
#include "screen/twips.h"

namespace zuduze {

QSizeF TTY::FrameTwips() const { return {twips::FrameWidth(this), twips::FrameHeight(this)}; }

bool TTY::FrameKnown() const { return twips::FrameKnown(this); }

QPointF TTY::PositionTwips() const { return {twips::Left(this), twips::Top(this)}; }

bool TTY::KeyColumnShown() const { return softKeys.Shown(); }

KeyColumnParts TTY::KeyColumnSizes() const { return softKeys.Sizes(); }

void TTY::PlaceKeyColumn(const KeyColumnPlace& at) { softKeys.Place(at); }

void TTY::SetKeyColumnVisible(bool visible) { softKeys.SetVisible(visible); }

void TTY::SetLogoVisible(bool visible) { softKeys.SetLogoVisible(visible); }

// The cells lie from the top of the text area, which the layout has just set.
void TTY::SetCellFont(const QFont& font, int cellWidth, int cellHeight) {
    dc_.SetCellFont(font, cellWidth, cellHeight, g.screenTop);
}

void TTY::SetColours(QRgb fore, QRgb back) {
    SetForeColor(fore);
    SetBackColor(back);
}

void TTY::ResetStatusLine() { statusLine.Reset(Timer8.Enabled()); }

void TTY::ShowStatusLine(const std::string& text, QRgb background) { statusLine.Show(text, background); }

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
