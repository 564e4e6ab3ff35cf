// The window layout per emulation (setscreen), the font-size limits, and the
// emulation switch request.
#pragma once

#include <cstdint>

namespace zuduze {

class TTY;

// The point size a window really uses for a requested size (whole pixels).
float RealisedFontSize(float pt);

void setscreen(TTY& w);
void ProbeFontSizes(TTY& w);
void SwitchEmulation(TTY& w, int16_t newEmulation);

}  // namespace zuduze
