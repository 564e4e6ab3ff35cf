// Form12: "Rilevato errore nel file di configurazione", centred on the screen.
#include "dialogs/form12.h"

#include <QIcon>

#include "dialogs/controls.h"

namespace zuduze {

Form12::Form12() {
    SetupFixedDialog(this, QStringLiteral("T A V  V O r"), 4512, 1464);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowIcon(ProgramIcon(QStringLiteral(":/icons/icon_panel_yellow.png")));
    LabelStyle red;
    red.colour = 0xFF0000;
    red.pointSize = 13.8;
    red.align = Qt::AlignHCenter | Qt::AlignTop;
    Label1 = MakeLabel(this, QStringLiteral("Rilevato errore nel file di configurazione"), 120, 120, 4212, 732, red);
    Command1 = MakeButton(this, QStringLiteral("&Ok"), 120, 960, 4332, 372, 9.6);
    connect(Command1, &QPushButton::clicked, this, &QDialog::accept);
}

void Form12::showEvent(QShowEvent* e) {
    CentreOnScreen(this);
    QDialog::showEvent(e);
}

}  // namespace zuduze
