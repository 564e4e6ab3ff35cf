// The list of the program's windows; a new window is a new row.
#include "dialogs/program_windows.h"

#include <array>

#include "dialogs/form1.h"
#include "dialogs/form10.h"
#include "dialogs/form11.h"
#include "dialogs/form12.h"
#include "dialogs/form13.h"
#include "dialogs/form14.h"
#include "dialogs/form15.h"
#include "dialogs/form2.h"
#include "dialogs/form3.h"
#include "dialogs/form5.h"
#include "dialogs/form6.h"
#include "dialogs/form7.h"
#include "dialogs/form8.h"
#include "dialogs/form9.h"

namespace zuduze {

namespace {

template <class W>
QWidget* Make(DialogHost& main) {
    return new W(main);
}

// The two message windows stand on their own, centred on the screen.
template <class W>
QWidget* MakeAlone(DialogHost&) {
    return new W();
}

constexpr std::array<ProgramWindow, 14> kWindows = {{
    {"Form1", "ConfirmDisconnectDialog", Make<Form1>},
    {"Form2", "ExitDialog", Make<Form2>},
    {"Form3", "ConnectionFailedDialog", Make<Form3>},
    {"Form5", "OptionsDialog", Make<Form5>},
    {"Form6", "FontWarningDialog", MakeAlone<Form6>},
    {"Form7", "ConnectionDroppedDialog", Make<Form7>},
    {"Form8", "MemoWindow", Make<Form8>},
    {"Form9", "LookupExitDialog", Make<Form9>},
    {"Form10", "FunctionKeysDialog", Make<Form10>},
    {"Form11", "HelpDialog", Make<Form11>},
    {"Form12", "ConfigErrorDialog", MakeAlone<Form12>},
    {"Form13", "TraceWindow", Make<Form13>},
    {"Form14", "SendTextDialog", Make<Form14>},
    {"Form15", "BoardDirectoryDialog", Make<Form15>},
}};

}  // namespace

std::span<const ProgramWindow> ProgramWindows() { return kWindows; }

}  // namespace zuduze
