// The one-line configuration file: four option digits followed by the screen
// configuration text, read at start and written at exit when something changed.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "store/store_io.h"

namespace zuduze {

struct Globals;

// Longest first line taken from the file; a line the program wrote is a few
// bytes, so a longer one only ever comes from a damaged file.
inline constexpr std::size_t kConfigLineLimit = 4096;

// frontMode, functionKeysEnabled, soundOn, restoreMode from cfgOptions; empties it.
void ParseOptionsConfig(Globals& g);

// The four option values as decimal text without blanks, e.g. "0010".
std::string BuildOptionsConfig(const Globals& g);

// Start-up read. A missing, empty or one-byte file gives the defaults (an
// empty or one-byte file is deleted). Out-of-range digits are corrected and
// showConfigError runs once afterwards. Not ok only when an existing file
// could not be read; the defaults are in place then as well.
StoreResult ReadConfigFile(Globals& g, const std::string& path, const std::function<void()>& showConfigError);

// Save step of the exit: rebuilds cfgOptions and nextgraf (with the font size
// the window uses) and writes them, without a line end, only when they differ
// from what was read. Not ok, with the message to show, when the write failed.
StoreResult SaveConfigFile(Globals& g, const std::string& path, float windowFontSize);

}  // namespace zuduze
