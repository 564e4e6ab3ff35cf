// CEPT2 / Prestel videotex decoder (placeholder until the decoder lands).
#include "cept/cept.h"

namespace zuduze {

void Cept::CeptWrite(int16_t&, std::string&) {}
void Cept::CeptReset() { host_.SetScreen(); }
void Cept::CeptRepaint() {}
void Cept::CeptWelcome(int16_t) {}

}  // namespace zuduze
