// The board's side of the line, in one place: where its address is published,
// its ports, how its first screen is recognised, the keep-alive byte, the
// emulation-switch requests, the soft-key codes and the private-message tags.
// A Connection is given one profile: the videotex board, or a viewdata
// service that speaks to one key at a time.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/emulation.h"

namespace zuduze {

struct BoardProtocol {
    // The address page: a bare GET of path + extension, then two LF; the reply ends at the marker.
    int32_t webPort;
    std::string_view requestPath;
    std::string_view requestEnd;
    std::string_view firstExtension;     // tried first
    std::string_view fallbackExtension;  // when the first is unreadable or its board does not answer
    std::string_view pageEndMarker;

    int32_t boardPort;

    // The first screen: the board greets in greetingEmulation with greetingMarker;
    // a user who wants the other emulation answers with askOther.
    Emulation greetingEmulation;
    std::string_view greetingMarker;
    std::string_view askOther;
    // A page of the other emulation starts with its clear; the DC4 just before
    // it belongs to both emulations (it hides the cursor).
    char sharedLead;

    char keepAlive;  // sent every 30 s while open

    // Change of emulation while connected: the prefix, then the request for the wanted one.
    std::string_view switchPrefix;
    std::array<std::string_view, 2> switchRequest;  // by stored emulation value

    // Soft keys 0..7 (5 is the local correction and sends nothing).
    std::array<std::string_view, 8> softKeyCodes;
    static constexpr int kCorrectionKey = 5;

    // The bottom-row tags that mark a private message.
    std::array<std::string_view, 5> messageTags;

    // A character-at-a-time service: each key goes out as typed and the
    // service echoes it, the line is open on connect (no first screen is
    // awaited), and neither the keep-alive byte nor a switch request is sent.
    bool characterAtATime = false;

    std::string_view SwitchRequest(Emulation e) const { return switchRequest[static_cast<size_t>(StoredValue(e))]; }
};

inline constexpr BoardProtocol kVideotexBoard{
    80,
    "GET /ZorazozOzariz/Park/1326/ip.",
    "\n\n",
    "html",
    "txt",
    "*EOF*",
    4736,
    Emulation::Prestel,
    "\f\r",
    "as8\r",
    '\x14',
    '\x85',
    "*#\r",
    {"PST\r", "AS8\r"},
    {"\x1b&4\r", "\x1b$4\r", "\x1b\"4\r", "\x1b(4\r", "\x1b/4\r", "", "*00\r", "\r"},
    {"Prem", "Tape", "Pres", "Druc", "IRC:"},
};

// The services of today: the board's codes, a key at a time.
inline constexpr BoardProtocol kViewdataService = [] {
    BoardProtocol p = kVideotexBoard;
    p.characterAtATime = true;
    return p;
}();

}  // namespace zuduze
