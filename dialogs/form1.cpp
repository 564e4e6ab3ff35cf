// Form1: "&Si" closes the connection (or stops the attempt), "&No" leaves it.
#include "dialogs/form1.h"

#include <QIcon>

#include "core/state.h"
#include "core/timer.h"
#include "dialogs/controls.h"
#include "dialogs/dialog_host.h"
#include "net/connection.h"

namespace zuduze {

Form1::Form1(DialogHost& main) : QDialog(main.Window()), main_(main) {
    SetupFixedDialog(this, QStringLiteral("T A V   V O r"), 5568, 1368);
    setWindowIcon(ProgramIcon(QStringLiteral(":/icons/icon_program.png")));
    LabelStyle big;
    big.colour = 0xFFFF00;
    big.pointSize = 18;
    big.align = Qt::AlignCenter;
    Label1 = MakeLabel(this, QString(), 120, 240, 3615, 855, big);
    Command1 = MakeButton(this, QStringLiteral("&Si"), 3960, 120, 1332, 372, 12);
    Command2 = MakeButton(this, QStringLiteral("&No"), 3960, 840, 1335, 375, 12);
    connect(Command1, &QPushButton::clicked, this, [this] {
        main_.Conn().localDisconnect = 1;
        main_.Conn().Disconnect();
        // A step that is waiting sees the idle state and closes.
        main_.StepTimer().SetEnabled(true);
        accept();
    });
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
}

void Form1::showEvent(QShowEvent* e) {
    main_.CenterOverMain(this);
    main_.G().nopaint = 0;
    Label1->setText(main_.G().STprg == stprg::kOpen ? QStringLiteral("Confermi sconnessione ?")
                                                     : QStringLiteral("Confermi interruzione ?"));
    FitLabel(Label1, 18);
    QDialog::showEvent(e);
}

}  // namespace zuduze
