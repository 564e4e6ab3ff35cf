// The dialogs' face: the first of a list of Helvetica-wide faces that is installed.
#include "dialogs/dialog_face.h"

#include <QFont>
#include <QWidget>

namespace zuduze {

void UseDialogFace(QWidget* window) {
    QFont f = window->font();
    f.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Arial"),
                   QStringLiteral("Liberation Sans"), QStringLiteral("Helvetica"), QStringLiteral("Nimbus Sans")});
    window->setFont(f);
}

}  // namespace zuduze
