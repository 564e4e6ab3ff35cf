// The screen configuration text (background, intensity, emulation digits and
// the font size) and the default-colour rule.
#pragma once

#include <string>

namespace zuduze {

struct Globals;

// Reads the three digits and the size out of nextgraf, then empties it.
void ParseScreenConfig(Globals& g);

// The inverse, with the font size the window reports.
std::string BuildScreenConfig(const Globals& g, float windowFontSize);

// foregroundIndex from backgroundIndex, intensityOffset and emulation.
void DefaultForeground(Globals& g);

// minFontSize and maxFontSize from the emulation's probed range.
void SelectFontRange(Globals& g);

// Number value of one character: its digit, 0 for anything else.
int DigitValue(char c);

}  // namespace zuduze
