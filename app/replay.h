// Replay: the program off line on a capture or byte file, one frame at a time.
// Nothing reaches a board; the soft keys and PgUp / PgDn step through the frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/capture.h"

namespace zuduze {

class TTY;

class Replay {
public:
    explicit Replay(TTY& w) : w_(w) {}

    // After Load: the window shows the first frame in its emulation.
    void Start(ReplayFrames frames);
    bool Active() const { return active_; }
    int Index() const { return index_; }  // 0-based
    int Count() const { return static_cast<int>(frames_.Count()); }

    void First();
    void Step(int delta);  // stays at the ends
    // Soft key i: INDICE the first frame, Prec. and Seg. one back and on; true when taken.
    bool SoftKey(int index);

private:
    void Show();

    TTY& w_;
    bool active_ = false;
    ReplayFrames frames_;
    int index_ = 0;
};

// "Pagina N di M"
std::string ReplayStatus(int index, int count);

}  // namespace zuduze
