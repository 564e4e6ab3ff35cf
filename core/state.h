// Program-wide state that several subsystems share: one record, owned by the
// main window, so that each test can build a fresh program.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/emulation.h"

namespace zuduze {

// Values of Globals::STprg, the connection state.
namespace stprg {
constexpr int16_t kIdle = 0;
constexpr int16_t kConnecting = 1;   // address page complete, then the board's connect
constexpr int16_t kOpen = 2;
constexpr int16_t kReadingPage = 3;  // the address page is arriving
constexpr int16_t kFirstScreen = 4;  // connected to the board, its first screen awaited
constexpr int16_t kLookup = 5;       // a blocking lookup, then a connect
}  // namespace stprg

// Values of Connection::STcon, the step the Timer6 burst runs next.
namespace stcon {
constexpr int16_t kResume = -2;            // after an automatic wait
constexpr int16_t kFailed = -1;            // ask (or retry by itself)
constexpr int16_t kStart = 0;
constexpr int16_t kLookUpWebHost = 1;
constexpr int16_t kWebHostConnected = 2;   // the web host's connect result
constexpr int16_t kRequestPage = 3;
constexpr int16_t kJudgePage = 4;
constexpr int16_t kConnectBoard = 5;       // reverse lookup, then the board's connect
constexpr int16_t kBoardConnected = 6;     // the board's connect result
constexpr int16_t kFirstScreen = 7;
constexpr int16_t kOpen = 999;
}  // namespace stcon

struct Globals {
    // Connection state, read throughout the program; the rest of the
    // connection's state is its own (net/connection.h).
    int16_t STprg = stprg::kIdle;    // connection state (stprg::)

    // Screen canvas (screen/)
    Emulation emulation = Emulation::Prestel;  // stored as 0 Prestel, 1 VT100
    int16_t cellWidth = 8;
    int16_t cellHeight = 16;
    int16_t screenTop = 20;          // pixel y of text row 1
    int16_t backgroundIndex = 0;     // 0 or 7
    int16_t intensityOffset = 0;     // 0 or 8
    int16_t foregroundIndex = 7;     // derived default text colour
    float fontSize = 0;
    float minFontSize = 8, maxFontSize = 8;
    float ceptMinFontSize = 8, ceptMaxFontSize = 8;
    float vt100MinFontSize = 8, vt100MaxFontSize = 8;
    std::string nextgraf;            // pending screen configuration text
    int16_t nopaint = 0;             // 1 = the next repaint is swallowed
    int16_t graphicsSwitchSent = 0;  // 1 while an emulation change is awaited from the board

    // Options (store/)
    int16_t frontMode = 0;
    int16_t functionKeysEnabled = 0;
    int16_t soundOn = 0;
    int16_t restoreMode = 0;
    std::array<std::string, 24> functionKeyTexts;  // 0..11 sent, 12..23 edited form

    // Shell (app/)
    int16_t debugMode = 0;           // 0 off, -1 available, 1 debug window open
    int16_t helpPage = 0;
    int16_t sendTextStop = 0;        // 0 idle, 1 waiting for the board, -1 stop requested
    int16_t iconPhase = 0;          // 0 until the first repaint shows the panel icon
    int16_t exitConfirmed = 0;
    int16_t altHeld = 0;
    std::string fontFileBase;        // program directory + "/" + "TAV_CEPT"
};

}  // namespace zuduze
