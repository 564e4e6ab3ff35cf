// The system beep at most once in a beep's length: a board that sends BEL
// after BEL would otherwise queue beeps for long after it stopped.
#pragma once

#include <cstdint>

namespace zuduze {

class BeepGate {
public:
    // About what one system beep lasts; BELs closer together sound as one.
    static constexpr int64_t kSpacingMs = 100;

    // True when a beep asked for at nowMs (a steady clock) is to sound.
    bool Allow(int64_t nowMs) {
        if (sounded_ && nowMs - lastMs_ < kSpacingMs && nowMs >= lastMs_) return false;
        sounded_ = true;
        lastMs_ = nowMs;
        return true;
    }

private:
    bool sounded_ = false;
    int64_t lastMs_ = 0;
};

}  // namespace zuduze
