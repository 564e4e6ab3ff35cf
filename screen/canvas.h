// The window layout per emulation (setscreen), the font-size limits, and the
// emulation switch request.
#pragma once

#include <cstdint>

#include "screen/layout_host.h"

namespace zuduze {

// The point size a window really uses for a requested size (whole pixels).
float RealisedFontSize(float pt);

void setscreen(LayoutHost& w);
// The window has learnt its real frame: a layout made with an assumed one is
// redone, centring and logo included, as if the frame had been known from the start.
void FrameSettled(LayoutHost& w);
void ProbeFontSizes(LayoutHost& w);
void SwitchEmulation(LayoutHost& w, Emulation newEmulation);

}  // namespace zuduze
