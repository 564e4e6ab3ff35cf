// What a decoder needs from the main window: its device context, whether it
// is minimised (nothing is drawn then), the beep, the layout and the flash timer.
#pragma once

#include <string>

#include "screen/gdi.h"

namespace zuduze {

struct Globals;

class DecoderHost {
public:
    virtual ~DecoderHost() = default;
    virtual Globals& G() = 0;
    virtual Gdi& Dc() = 0;
    virtual bool IsMinimized() const = 0;
    virtual void Beep() = 0;
    virtual void SetScreen() = 0;  // setscreen of the canvas
    virtual void SetTimer1(bool enabled) = 0;
    virtual bool Timer1Enabled() const = 0;
};

}  // namespace zuduze
