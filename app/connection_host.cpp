// The main window as the connection's host: the top bar and soft keys, the
// active decoder, raising the window and the connection's three dialogs.
#include <QEvent>

#include "app/inet.h"
#include "core/cp1252.h"
#include "dialogs/modal.h"
#include "dialogs/controls.h"
#include "dialogs/form1.h"
#include "dialogs/form3.h"
#include "dialogs/form7.h"

namespace zuduze {

namespace {

// The top-bar buttons are labels: disabled, they still hand clicks to the
// window. While a lookup blocks they must take none.
class ClickGuard : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* obj, QEvent* e) override {
        switch (e->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
                return obj->isWidgetType() && !static_cast<QWidget*>(obj)->isEnabled();
            default:
                return false;
        }
    }
};

}  // namespace

void TTY::SetCommand2Caption(const std::string& caption) {
    Command2->setText(AccessKeyRichText(FromCp1252(caption)));
}

void TTY::SetTopBarEnabled(bool on) {
    const bool install = clickGuard_ == nullptr;
    if (install) clickGuard_ = new ClickGuard(this);
    for (QLabel* b : {command1, Command2, Command3, Command4, command5, command6}) {
        if (install) b->installEventFilter(clickGuard_);
        b->setEnabled(on);
    }
}

void TTY::SetSoftKeysConnected(bool connected, int last) {
    const QString css = connected ? QStringLiteral("color: rgb(0,0,0); background-color: rgb(192,192,192);")
                                  : QStringLiteral("color: rgb(128,128,128); background-color: rgb(192,192,192);");
    for (int i = 0; i <= last; ++i) {
        QLabel* key = Label2[static_cast<size_t>(i)];
        key->setStyleSheet(css);
        QFont f = key->font();
        f.setBold(connected);
        key->setFont(f);
    }
}

void TTY::WriteDecoder(std::string text) {
    int16_t mode = decoder_mode::kDraw;
    DecoderWrite(mode, text);
}

void TTY::ShowWelcome() { ActiveDecoder().Welcome(decoder_mode::kDraw); }

void TTY::NotificationStep(const std::string& text) { notify.NotificationStep(text); }

void TTY::BringToFront() {
    if (isMinimized() || isMaximized()) {
        showNormal();
    } else {
        raise();
        activateWindow();
    }
}

void TTY::ShowForm1() {
    Form1 f(*this);
    form1_ = &f;
    ShowModal(f);
}

void TTY::HideForm1() {
    if (form1_) form1_->hide();
}

void TTY::ShowForm3() {
    Form3 f(*this);
    ShowModal(f);
}

void TTY::ShowForm7() {
    Form7 f(*this);
    ShowModal(f);
}

}  // namespace zuduze
