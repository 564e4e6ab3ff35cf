// The window layout per emulation (setscreen), the font-size limits, and the
// emulation switch request.
#pragma once

#include <QSize>
#include <cstdint>
#include <vector>

#include "screen/layout_host.h"

namespace zuduze {

// The point size a window really uses for a requested size (whole pixels).
float RealisedFontSize(float pt);

// The sizes a window can really take (one pixel of height apart) from min to
// max, smallest first.
std::vector<float> FontSizeSteps(float minSize, float maxSize);
// The client area the layout needs at the window's font now, pixels.
QSize LayoutClientSize(LayoutHost& w);
// The largest of the steps within the emulation's limits whose layout fits the
// client area (the smallest when none does); the window's font is left at it.
float FittingFontSize(LayoutHost& w, QSize client);

void setscreen(LayoutHost& w);
// The window has learnt its real frame: a layout made with an assumed one is
// redone, centring and logo included, as if the frame had been known from the start.
void FrameSettled(LayoutHost& w);
void ProbeFontSizes(LayoutHost& w);
void SwitchEmulation(LayoutHost& w, Emulation newEmulation);

}  // namespace zuduze
