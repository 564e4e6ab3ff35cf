// Modal windows over QDialog's nested event loop, with a test hook.
#include "dialogs/modal.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>

namespace zuduze {

namespace {
ModalHook& Hook() {
    static ModalHook hook;  // set by tests only
    return hook;
}
}  // namespace

void SetModalHook(ModalHook hook) { Hook() = std::move(hook); }

int ShowModal(QDialog& dialog) {
    if (Hook()) {
        QPointer<QDialog> d(&dialog);
        QTimer::singleShot(0, &dialog, [d] {
            if (d && d->isVisible() && Hook()) Hook()(*d);
        });
    }
    return dialog.exec();
}

}  // namespace zuduze
