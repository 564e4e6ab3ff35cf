// The one-line configuration file: four option digits followed by the screen
// configuration text, read at start and written at exit when something changed.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "store/store_io.h"

namespace zuduze {

struct Globals;

// The texts of the configuration line: the options read or about to be
// written, and both halves as they were loaded (the exit writes only a change).
struct ConfigTexts {
    std::string options;
    std::string optionsAtLoad;
    std::string screenAtLoad;
    // The file exists but was not read (no access, not a regular file): the
    // exit must not replace it with defaults.
    bool keepFile = false;
};

// Longest first line taken from the file; a line the program wrote is a few
// bytes, so a longer one only ever comes from a damaged file.
inline constexpr std::size_t kConfigLineLimit = 4096;

// frontMode, functionKeysEnabled, soundOn, restoreMode from t.options; empties it.
void ParseOptionsConfig(Globals& g, ConfigTexts& t);

// The four option values as decimal text without blanks, e.g. "0010".
std::string BuildOptionsConfig(const Globals& g);

// Start-up read. A missing, empty or one-byte file gives the defaults (an
// empty or one-byte file is deleted). Out-of-range digits are corrected and
// showConfigError runs once afterwards. Not ok only when something exists at
// the path but could not be read (no access, a pipe, a directory); the
// defaults are in place then as well, and t.keepFile is set.
StoreResult ReadConfigFile(Globals& g, ConfigTexts& t, const std::string& path, const std::function<void()>& showConfigError);

// Save step of the exit: rebuilds t.options and nextgraf (with the font size
// the window uses) and writes them, without a line end, only when they differ
// from what was read. Not ok, with the message to show, when the write failed
// or when t.keepFile says the file was never read (it is left as it was).
StoreResult SaveConfigFile(Globals& g, ConfigTexts& t, const std::string& path, float windowFontSize);

}  // namespace zuduze
