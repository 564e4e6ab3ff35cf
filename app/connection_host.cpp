// The main window as the connection's host: the top bar and soft keys, the
// active decoder, raising the window and the connection's three dialogs.
#include <QLabel>

#include "app/inet.h"
#include "screen/decoder.h"
#include "dialogs/modal.h"
#include "dialogs/form1.h"
#include "dialogs/form3.h"
#include "dialogs/form7.h"

namespace zuduze {

void TTY::SetCommand2Caption(const std::string& caption) { topBar.SetCommand2Caption(caption); }

void TTY::SetTopBarEnabled(bool on) { topBar.SetEnabled(on); }

void TTY::SetSoftKeysConnected(bool connected, int last) { softKeys.SetConnected(connected, last); }

void TTY::SetSoftKeyEnabled(int index, bool enabled) {
    softKeys.Label2[static_cast<size_t>(index)]->setEnabled(enabled);
}

void TTY::WriteDecoder(std::string text) {
    bytesToDecoders_ += text.size();
    int16_t mode = decoder_mode::kDraw;
    DecoderWrite(mode, text);
}

void TTY::ShowWelcome() { ActiveDecoder().Welcome(decoder_mode::kDraw); }

void TTY::NotificationStep(const std::string& text) { notify.NotificationStep(text); }

void TTY::BringToFront() {
    if (isMinimized()) {
        ShowFromIcon(this);
    } else {
        raise();
        activateWindow();
    }
}

void TTY::ShowConfirmDisconnect() {
    Form1 f(*this);
    form1_ = &f;
    ShowModal(f);
}

void TTY::HideConfirmDisconnect() {
    if (form1_) form1_->hide();
}

void TTY::ShowConnectionFailed() {
    Form3 f(*this);
    ShowModal(f);
}

void TTY::ShowConnectionDropped() {
    Form7 f(*this);
    ShowModal(f);
}

}  // namespace zuduze
