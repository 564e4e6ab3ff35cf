// VT100 decoder (placeholder until the decoder lands).
#include "vt100/vt100.h"

namespace zuduze {

void Vt100::VtWrite(int16_t&, std::string&) {}
void Vt100::VtReset() { host_.SetScreen(); }
void Vt100::VtRepaint() {}
void Vt100::VtWelcome(int16_t) {}

}  // namespace zuduze
