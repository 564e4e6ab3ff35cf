// Modal windows: shown over a nested event loop, so timers, socket events and
// repaints keep arriving. Tests install a hook that answers each dialog.
#pragma once

#include <functional>

class QDialog;

namespace zuduze {

// Called once a modal dialog is visible; the hook may click its buttons or close it.
using ModalHook = std::function<void(QDialog&)>;
void SetModalHook(ModalHook hook);

// Shows the dialog modally and returns its result when it closes.
int ShowModal(QDialog& dialog);

}  // namespace zuduze
