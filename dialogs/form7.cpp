// Form7: "Collegamento interrotto"; centred when the board or the network
// dropped the line, at its own place when the program did.
#include "dialogs/form7.h"

#include "core/state.h"
#include "core/timer.h"
#include "dialogs/controls.h"
#include "dialogs/dialog_host.h"
#include "net/connection.h"
#include "screen/twips.h"

namespace zuduze {

Form7::Form7(DialogHost& main) : QDialog(main.Window()), main_(main) {
    SetupFixedDialog(this, QStringLiteral("T A V   V O r"), 5556, 1296);
    twips::Move(this, kDesignLeft, kDesignTop);
    LabelStyle big;
    big.colour = 0xFFFF00;
    big.pointSize = 24;
    big.align = Qt::AlignCenter;
    Label1 = MakeLabel(this, QStringLiteral("Collegamento interrotto"), 360, 120, 3252, 1092, big);
    Command1 = MakeButton(this, QStringLiteral("&OK"), 4080, 240, 1092, 852, 18);
    connect(Command1, &QPushButton::clicked, this, &Form7::Ok);
}

void Form7::Ok() {
    if (done_) return;
    done_ = true;
    main_.Conn().SetCaption("&Conn");
    if (!main_.G().nextgraf.empty()) main_.SetScreen();
    accept();
    main_.G().nopaint = 0;
}

void Form7::reject() { Ok(); }

void Form7::showEvent(QShowEvent* e) {
    if (main_.Conn().localDisconnect != 1) {
        main_.G().nopaint = 0;
        main_.KeepAliveTimer().SetEnabled(false);
        main_.CenterOverMain(this);
    }
    QDialog::showEvent(e);
}

}  // namespace zuduze
