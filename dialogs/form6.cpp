// Form6: the font warning, centred on the screen; "&OK" hides it.
#include "dialogs/form6.h"

#include <QIcon>

#include "dialogs/controls.h"

namespace zuduze {

Form6::Form6() {
    SetupFixedDialog(this, QStringLiteral("T A V  V O r"), 5064, 2844);
    // No control-menu box: the only way out is the button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowIcon(ProgramIcon(QStringLiteral(":/icons/icon_panel.png")));
    LabelStyle red;
    red.colour = 0xFF0000;
    red.pointSize = 12;
    Label1 = MakeLabel(this, QStringLiteral("A T T E N Z I O N E"), 360, 0, 4092, 252, red);
    LabelStyle msg;
    msg.pointSize = 9.6;
    msg.align = Qt::AlignHCenter | Qt::AlignTop;
    Label2 = MakeLabel(this, QStringLiteral("font  ZIRAVa_dove  non disponibile "), 120, 360, 4812, 1932, msg);
    Command1 = MakeButton(this, QStringLiteral("&OK"), 120, 2400, 4812, 372);
    connect(Command1, &QPushButton::clicked, this, &QDialog::hide);
}

void Form6::showEvent(QShowEvent* e) {
    CentreOnScreen(this);
    QDialog::showEvent(e);
}

}  // namespace zuduze
