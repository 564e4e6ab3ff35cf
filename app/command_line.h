// The command line: "--" options taken out first, then the debug switch "kvd".
#pragma once

#include <QStringList>
#include <string>

namespace zuduze {

struct CommandLine {
    bool debugSwitch = false;  // the rest of the line is exactly "kvd"
    bool help = false;
    bool version = false;
    std::string addressHost;   // --address-host HOST[:PORT], "" = the default
    std::string error;         // a bad option, with the usage to print
};

CommandLine ParseCommandLine(const QStringList& args);  // without the program name
const char* Usage();
// "zuduze VERSION" and a line end.
std::string VersionLine();

}  // namespace zuduze
