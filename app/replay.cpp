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
    // The soft keys that step through the frames look usable.
    for (int i : {0, 2, 3}) w_.softKeys.Label2[static_cast<size_t>(i)]->setStyleSheet(
        QStringLiteral("color: rgb(0,0,0); background-color: rgb(192,192,192);"));
    Show();
}

void Replay::First() {
    index_ = 0;
    Show();
}

void Replay::Step(int delta) {
    const int next = std::clamp(index_ + delta, 0, std::max(0, Count() - 1));
    index_ = next;
    Show();
}

bool Replay::SoftKey(int index) {
    switch (index) {
        case 0: First(); return true;
        case 2: Step(-1); return true;
        case 3: Step(1); return true;
        default: return false;
    }
}

void Replay::Show() {
    const auto i = static_cast<size_t>(index_);
    const Emulation emulation = Count() == 0 ? frames_.emulation : frames_.EmulationOf(i);
    std::string text = FrameStream(frames_.Text(i), emulation);
    // Each frame in the emulation it was received in. Idle, a switch is only
    // noted; the next repaint lays the window out anew and draws the frame
    // from the decoder's page.
    const bool switching = w_.g.emulation != emulation;
    if (switching) w_.SwitchEmulation(emulation);
    int16_t mode = switching ? decoder_mode::kModelOnly : decoder_mode::kDraw;
    w_.DecoderFor(emulation).Write(mode, text);
    if (switching) w_.Invalidate();
    w_.notify.ShowStatus(ReplayStatus(index_, Count()));
}

}  // namespace zuduze
