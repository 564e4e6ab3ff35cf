// CEPT2 / Prestel videotex decoder: the 24 x 40 page model and its entry CeptWrite.
#pragma once

#include <cstdint>
#include <string>

#include "screen/decoder_host.h"

namespace zuduze {

class Cept {
public:
    explicit Cept(DecoderHost& host) : host_(host) {}

    // Mode 0 decode and draw, 1 decode only, 4 one-second tick, 8 page text / repaint.
    void CeptWrite(int16_t& mode, std::string& text);
    void CeptReset();
    void CeptRepaint();
    void CeptWelcome(int16_t mode);

private:
    DecoderHost& host_;
};

}  // namespace zuduze
