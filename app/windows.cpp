// Opening the program's windows from the top bar and the hot keys
// (placeholders until the dialogs land).
#include "app/inet.h"

namespace zuduze {

void TTY::OpenOptions() {}
void TTY::OpenMemo() {}
void TTY::OpenFunctionKeys() {}
void TTY::OpenHelp(int16_t page) { g.helpPage = page; }
void TTY::OpenSendText() {}

}  // namespace zuduze
