// Form2: the exit confirmation; "&Si" ends the program at once.
#include "dialogs/form2.h"

#include <QIcon>

#include "core/state.h"
#include "dialogs/controls.h"
#include "dialogs/dialog_host.h"

namespace zuduze {

Form2::Form2(DialogHost& main) : QDialog(main.Window()), main_(main) {
    SetupFixedDialog(this, QStringLiteral("T A V   V O r"), 5568, 1308);
    setWindowIcon(ProgramIcon(QStringLiteral(":/icons/icon_exit.png")));
    LabelStyle big;
    big.colour = 0xFFFF00;
    big.pointSize = 18;
    big.align = Qt::AlignCenter;
    Label1 = MakeLabel(this, QStringLiteral("Confermi fine programma ?"), 120, 120, 3492, 972, big);
    Command1 = MakeButton(this, QStringLiteral("&Si"), 4080, 120, 1335, 375, 12);
    Command2 = MakeButton(this, QStringLiteral("&No"), 4080, 840, 1335, 375, 12);
    connect(Command1, &QPushButton::clicked, this, [this] { main_.ExitProgram(); });
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
}

void Form2::showEvent(QShowEvent* e) {
    main_.CenterOverMain(this);
    main_.G().nopaint = 0;
    QDialog::showEvent(e);
}

}  // namespace zuduze
