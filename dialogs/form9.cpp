// Form9: asks before ending during a blocking lookup; sets exitConfirmed.
#include "dialogs/form9.h"

#include "core/state.h"
#include "dialogs/controls.h"
#include "dialogs/dialog_host.h"

namespace zuduze {

Form9::Form9(DialogHost& main) : QDialog(main.Window()), main_(main) {
    SetupFixedDialog(this, QStringLiteral("T A V  V O r"), 4284, 2280);
    LabelStyle red;
    red.colour = 0xFF0000;
    red.pointSize = 12;
    Label1 = MakeLabel(this, QStringLiteral("A T T E N Z I O N E"), 120, 120, 4092, 372, red);
    LabelStyle text;
    text.pointSize = 13.8;
    Label2 = MakeLabel(this, QStringLiteral("l'interruzione del programma puo' comportare dei problemi"), 120, 600, 4092,
                       1092, text);
    Command1 = MakeButton(this, QStringLiteral("&Annulla"), 120, 1800, 1932, 372);
    Command2 = MakeButton(this, QStringLiteral("&Termina "), 2280, 1800, 1932, 372);
    // Esc, like the cancel button, keeps the program running.
    main_.G().exitConfirmed = 0;
    connect(Command1, &QPushButton::clicked, this, [this] {
        main_.G().exitConfirmed = 0;
        reject();
        main_.G().nopaint = 0;
    });
    connect(Command2, &QPushButton::clicked, this, [this] {
        main_.G().exitConfirmed = 1;
        accept();
        main_.G().nopaint = 0;
    });
}

void Form9::showEvent(QShowEvent* e) {
    main_.CenterOverMain(this);
    main_.G().nopaint = 0;
    QDialog::showEvent(e);
}

}  // namespace zuduze
