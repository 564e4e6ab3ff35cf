// The two emulations and what differs between them below the decoders: the
// stored number, the name, the width, the clear sequence and the bottom row.
#pragma once

#include <cstdint>
#include <string_view>

namespace zuduze {

// The stored values (configuration, screen configuration) are the numbers.
enum class Emulation : int16_t { Prestel = 0, Vt100 = 1 };

constexpr int16_t StoredValue(Emulation e) { return static_cast<int16_t>(e); }
// Anything but 1 is Prestel, as a damaged configuration is read.
constexpr Emulation EmulationFromStored(int value) { return value == 1 ? Emulation::Vt100 : Emulation::Prestel; }

struct EmulationTraits {
    std::string_view name;         // the status line's name
    std::string_view captureName;  // the capture file's header word
    int columns;
    int rows;
    std::string_view clear;       // what a new page starts with
    std::string_view bottomRow;   // the cursor to row 24, column 1
    std::string_view downKey;     // what the down arrow sends
    std::string_view statusRow;   // starts a local message on the bottom row
    std::string_view statusRowClear;  // blanks that message again
    std::string_view freshPage;   // cursor off and a clear, whatever the page held before
};

inline constexpr EmulationTraits kEmulationTraits[] = {
    {"Prestel", "prestel", 40, 24, "\f", "\x1e\x0b", "\n", "\x1e\x14\x0b\t\t\t\x1b]\x1b" "C",
     "\x1e\x14\x0b\t\t\t                                   ", "\x14\x0c"},
    {"VT100", "vt100", 80, 24, "\x1b[2J", "\x1b[24;1H", "\f", "\x1b[24,1f", "\x1b[24,1H\x1b[K", "\x1b[0m\x1b[H\x1b[2J"},
};

static_assert(kEmulationTraits[0].statusRowClear.size() == 6 + 35);

constexpr const EmulationTraits& Traits(Emulation e) { return kEmulationTraits[StoredValue(e)]; }

// The emulation a capture header names; an unknown name is Prestel.
constexpr Emulation EmulationNamed(std::string_view captureName) {
    return captureName == Traits(Emulation::Vt100).captureName ? Emulation::Vt100 : Emulation::Prestel;
}

constexpr Emulation Other(Emulation e) { return e == Emulation::Prestel ? Emulation::Vt100 : Emulation::Prestel; }

}  // namespace zuduze
