// Form3: the answer goes to waitTicks (0 abandon, 1 retry, 2 automatic); closed
// without an answer, the step machine asks again.
#include "dialogs/form3.h"

#include <QIcon>

#include "core/state.h"
#include "core/timer.h"
#include "dialogs/controls.h"
#include "dialogs/dialog_host.h"
#include "net/connection.h"
#include "screen/screen_config.h"

namespace zuduze {

Form3::Form3(DialogHost& main) : QDialog(main.Window()), main_(main) {
    SetupFixedDialog(this, QStringLiteral("T A V   V O r"), 5532, 1656);
    setWindowIcon(ProgramIcon(QStringLiteral(":/icons/icon_panel.png")));
    LabelStyle big;
    big.colour = 0xFFFF00;
    big.pointSize = 18;
    big.align = Qt::AlignCenter;
    Label1 = MakeLabel(this, QStringLiteral("Connessione fallita"), 480, 360, 3135, 975, big);
    Command1 = MakeButton(this, QStringLiteral("&Abbandona"), 4080, 120, 1332, 372);
    Command2 = MakeButton(this, QStringLiteral("&Riprova"), 4080, 600, 1332, 372);
    Command3 = MakeButton(this, QStringLiteral("Auto&matico"), 4080, 1080, 1332, 372);
    connect(Command1, &QPushButton::clicked, this, [this] {
        main_.Conn().waitTicks = 0;
        main_.G().STprg = stprg::kIdle;
        main_.Conn().Close();
        main_.Conn().SetCaption("&Conn");
        main_.KeepAliveTimer().SetEnabled(false);
        accept();
        main_.G().nopaint = 0;
    });
    connect(Command2, &QPushButton::clicked, this, [this] {
        main_.Conn().waitTicks = 1;
        accept();
        main_.G().nopaint = 0;
    });
    connect(Command3, &QPushButton::clicked, this, [this] {
        main_.Conn().waitTicks = 2;
        accept();
        main_.G().nopaint = 0;
    });
}

void Form3::showEvent(QShowEvent* e) {
    main_.CenterOverMain(this);
    main_.G().nopaint = 0;
    const std::string& address = main_.Conn().IPPort1.HostAddress();
    // The last lookup found nothing.
    if (DigitValue(address.empty() ? '\0' : address[0]) == 0)
        Label1->setText(QStringLiteral("Name Server non disponibile"));
    FitLabel(Label1, 18);
    QDialog::showEvent(e);
}

}  // namespace zuduze
