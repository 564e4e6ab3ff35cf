// The hot-key table: each key with its modifiers, what it does and its line
// on the help page. The keyboard runs it and the help page lists it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zuduze {

// What a hot key does; the keyboard carries each one out.
enum class HotAction {
    DebugWindow, Help, Notice, Prestel, Vt100, Connect, Disconnect, Stop, Exit, Minimise,
    Options, Memo, CaptureMemo, FunctionKeys, SendText, FrontMode, Sound, Reveal,
    SavePicture, Record, SmallestSize, LargestSize, Boards, FullScreen, ScrollBack, ScrollForward,
};

namespace mods {
// The shift bits of a key (1 Shift, 2 Ctrl, 4 Alt), matched exactly...
inline constexpr int kShift = 1, kCtrl = 2, kAlt = 4;
// ...or: after an armed Alt, whatever else is held.
inline constexpr int kAltAny = -1;
}  // namespace mods

struct HotKey {
    int key;        // virtual-key code
    int modifiers;  // exact shift bits, or mods::kAltAny
    HotAction action;
    const char* help = nullptr;  // the line on the help page; none for keys it leaves out
    int helpPage = 0;            // which of the hot-key pages, from 1
    int helpGroup = 0;           // lines of one group stand together; a blank line ends each
};

std::span<const HotKey> HotKeys();

// The row for a key with these shift bits: after an armed Alt an exact Alt
// row first, then an any-Alt one; otherwise an exact row without Alt. Null
// when none.
const HotKey* FindHotKey(std::span<const HotKey> table, int key, int shift, bool altArmed);
// As the README writes it: "Alt+C", "Alt+Shift+M", "Alt+keypad +".
std::string HotKeyName(const HotKey& row);
// The hot-key pages of the help, lines ended by CR; the first opens with its title.
std::vector<std::string> HotKeyHelpPages(std::span<const HotKey> table);

}  // namespace zuduze
