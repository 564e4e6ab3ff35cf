// Every window of the program beside the main one, by its design name and
// role, with a way to make it: checks that must cover each window walk this.
#pragma once

#include <span>

class QWidget;

namespace zuduze {

class DialogHost;

struct ProgramWindow {
    const char* name;  // the design's FormN
    const char* role;  // its role-named alias
    QWidget* (*make)(DialogHost& main);  // a new instance; the caller owns it
};

std::span<const ProgramWindow> ProgramWindows();

}  // namespace zuduze
