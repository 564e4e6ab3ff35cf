// VT100 decoder: the 24 x 80 screen and its entry VtWrite.
#pragma once

#include <cstdint>
#include <string>

#include "screen/decoder_host.h"

namespace zuduze {

class Vt100 {
public:
    explicit Vt100(DecoderHost& host) : host_(host) {}

    // Mode 8 returns the 1920 characters of the screen; every other mode interprets.
    void VtWrite(int16_t& mode, std::string& text);
    void VtReset();
    void VtRepaint();
    void VtWelcome(int16_t mode);

private:
    DecoderHost& host_;
};

}  // namespace zuduze
