// Opening the program's windows from the top bar, the hot keys and the other windows.
#include "app/inet.h"
#include "screen/canvas.h"
#include "dialogs/modal.h"
#include "dialogs/form10.h"
#include "dialogs/form11.h"
#include "dialogs/form14.h"
#include "dialogs/form15.h"
#include "dialogs/form5.h"
#include "dialogs/form8.h"

namespace zuduze {

void TTY::OpenOptions() {
    Form5 f(*this);
    ShowModal(f);
}

void TTY::OpenMemo() {
    // Not modal: an open memo window is brought forward, not read again. A
    // closed one is only waiting to be deleted.
    for (Form8* open : findChildren<Form8*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!open->isVisible()) continue;
        if (open->isMinimized()) open->showNormal();
        open->raise();
        open->activateWindow();
        return;
    }
    auto* f = new Form8(*this);
    f->show();
}

void TTY::OpenFunctionKeys() {
    Form10 f(*this);
    ShowModal(f);
}

void TTY::OpenHelp(int16_t page) {
    g.helpPage = page;
    Form11 f(*this);
    ShowModal(f);
}

void TTY::OpenSendText() {
    Form14 f(*this);
    ShowModal(f);
}

void TTY::OpenBoards() {
    Form15 f(*this);
    ShowModal(f);
}

void TTY::ConnectTo(const BoardEntry& entry) {
    if (g.STprg != stprg::kIdle) return;
    conn.SetRoute(entry);
    // The layout changes before the connect message is written in it.
    if (entry.emulation != g.emulation) {
        zuduze::SwitchEmulation(*this, entry.emulation);
        SetScreen();
    }
    conn.Command2Click();
}

}  // namespace zuduze
