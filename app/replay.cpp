// Stepping through the frames of a replay and drawing them.
#include "app/replay.h"

#include <algorithm>

#include <QLabel>

#include "app/inet.h"
#include "screen/decoder.h"

namespace zuduze {

std::string ReplayStatus(int index, int count) {
    return "Pagina " + std::to_string(count == 0 ? 0 : index + 1) + " di " + std::to_string(count);
}

void Replay::Start(ReplayFrames frames) {
    frames_ = std::move(frames);
    active_ = true;
    index_ = 0;
    Globals& g = w_.g;
    // The soft keys that step through the frames look usable.
    for (int i : {0, 2, 3}) w_.softKeys.Label2[static_cast<size_t>(i)]->setStyleSheet(
        QStringLiteral("color: rgb(0,0,0); background-color: rgb(192,192,192);"));
    if (g.emulation != frames_.emulation) {
        // Idle, the switch is only noted; the next repaint lays the window out anew
        // and draws the frame from the decoder's page.
        w_.SwitchEmulation(frames_.emulation);
        Show(true);
        w_.Invalidate();
        return;
    }
    Show(false);
}

void Replay::First() {
    index_ = 0;
    Show(false);
}

void Replay::Step(int delta) {
    const int next = std::clamp(index_ + delta, 0, std::max(0, Count() - 1));
    index_ = next;
    Show(false);
}

bool Replay::SoftKey(int index) {
    switch (index) {
        case 0: First(); return true;
        case 2: Step(-1); return true;
        case 3: Step(1); return true;
        default: return false;
    }
}

void Replay::Show(bool modelOnly) {
    std::string text = FrameStream(Count() == 0 ? std::string() : frames_.frames[static_cast<size_t>(index_)],
                                   frames_.emulation);
    int16_t mode = modelOnly ? decoder_mode::kModelOnly : decoder_mode::kDraw;
    w_.DecoderFor(frames_.emulation).Write(mode, text);
    w_.notify.ShowStatus(ReplayStatus(index_, Count()));
}

}  // namespace zuduze
