// The paste question, in the look of the disconnect confirmation.
#include "dialogs/paste_dialog.h"

#include <QIcon>

#include "core/state.h"
#include "dialogs/controls.h"
#include "dialogs/dialog_host.h"

namespace zuduze {

PasteDialog::PasteDialog(DialogHost& main, int lines) : QDialog(main.Window()), main_(main) {
    SetupFixedDialog(this, QStringLiteral("T A V   V O r"), 5568, 1368);
    setWindowIcon(QIcon(QStringLiteral(":/icons/icon_program.png")));
    LabelStyle big;
    big.colour = 0xFFFF00;
    big.pointSize = 18;
    big.align = Qt::AlignCenter;
    Label1 = MakeLabel(this, Question(lines), 120, 240, 3615, 855, big);
    Command1 = MakeButton(this, QStringLiteral("&Si"), 3960, 120, 1332, 372, 12);
    Command2 = MakeButton(this, QStringLiteral("&No"), 3960, 840, 1335, 375, 12);
    connect(Command1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
}

QString PasteDialog::Question(int lines) {
    return lines == 1 ? QStringLiteral("Incollare 1 riga ?") : QStringLiteral("Incollare %1 righe ?").arg(lines);
}

void PasteDialog::showEvent(QShowEvent* e) {
    main_.CenterOverMain(this);
    main_.G().nopaint = 0;
    FitLabel(Label1, 18);
    QDialog::showEvent(e);
}

}  // namespace zuduze
