// The face the fixed dialogs are laid out for: a sans serif of Helvetica's
// width, so that captions fit the boxes their twips give them.
#pragma once

class QWidget;

namespace zuduze {

// Call before the children are made: they take the face from their window.
void UseDialogFace(QWidget* window);

}  // namespace zuduze
