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
    std::string boardHost;     // --board HOST[:PORT]: straight to a board, "" = through the address page
    int boardPort = 4736;
    bool serviceMode = false;  // --service-mode: the board is a character-at-a-time service
    bool telnet = false;       // --telnet: it speaks telnet
    std::string service;       // --service NAME: the directory entry to connect to
    bool record = false;       // --record: recording on from the start
    std::string replay;        // --replay FILE: off line on a capture or byte file
    bool vt100 = false;        // --vt100: replay or render in VT100
    std::string render;        // --render FILE: one frame to a PNG, no window
    std::string png;           // --png OUT.png
    int frame = 1;             // --frame N, from 1
    float size = 12;           // --size POINTS
    bool reveal = false;       // --reveal: concealed text shown
    std::string error;         // a bad option, with the usage to print
};

CommandLine ParseCommandLine(const QStringList& args);  // without the program name
// HOST[:PORT] of --board ([ADDRESS]:PORT for an IPv6 address); false when unreadable.
bool SplitBoardAddress(const std::string& text, std::string* host, int* port);
const char* Usage();
// "zuduze VERSION" and a line end.
std::string VersionLine();

}  // namespace zuduze
