// The screen configuration text and the default-colour rule.
#include "screen/screen_config.h"

#include "core/state.h"
#include "core/old_runtime.h"

namespace zuduze {

int DigitValue(char c) { return c >= '0' && c <= '9' ? c - '0' : 0; }

void ParseScreenConfig(Globals& g) {
    const std::string& t = g.nextgraf;
    g.backgroundIndex = static_cast<int16_t>(t.size() > 0 ? DigitValue(t[0]) : 0);
    g.intensityOffset = static_cast<int16_t>(t.size() > 1 ? DigitValue(t[1]) : 0);
    g.emulation = EmulationFromStored(t.size() > 2 ? DigitValue(t[2]) : 0);
    g.fontSize = t.size() > 3 ? static_cast<float>(Val(t.substr(3))) : 0.0f;
    g.nextgraf.clear();
}

std::string BuildScreenConfig(const Globals& g, float windowFontSize) {
    return std::to_string(g.backgroundIndex) + std::to_string(g.intensityOffset) + std::to_string(StoredValue(g.emulation)) +
           SingleText(windowFontSize);
}

void SelectFontRange(Globals& g) {
    const bool cept = g.emulation == Emulation::Prestel;
    g.maxFontSize = cept ? g.ceptMaxFontSize : g.vt100MaxFontSize;
    g.minFontSize = cept ? g.ceptMinFontSize : g.vt100MinFontSize;
}

void DefaultForeground(Globals& g) {
    g.foregroundIndex = static_cast<int16_t>(7 + g.intensityOffset);
    if (g.emulation == Emulation::Prestel) {
        if (g.backgroundIndex != 0 && g.foregroundIndex != 15) g.foregroundIndex = 15;
    } else if (g.backgroundIndex != 0) {
        g.foregroundIndex = 0;
    }
}

}  // namespace zuduze
