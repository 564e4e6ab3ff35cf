// Reading, correcting and saving the configuration line.
#include "store/config.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "core/state.h"
#include "screen/screen_config.h"

namespace zuduze {

namespace fs = std::filesystem;

namespace {

int16_t OptionDigit(const std::string& s, std::size_t i) {
    return static_cast<int16_t>(i < s.size() ? DigitValue(s[i]) : 0);
}

void UseDefaults(Globals& g, ConfigTexts& t) {
    g.backgroundIndex = 7;
    t.optionsAtLoad.clear();
    t.screenAtLoad.clear();
}

// Brings every setting into its range; true when anything had to change.
// The emulation comes corrected from its digit; badEmulation says whether it had to be.
bool CorrectSettings(Globals& g, bool badEmulation) {
    bool corrected = false;
    auto fix = [&corrected](int16_t& v, bool bad, int16_t repaired) {
        if (bad) {
            v = repaired;
            corrected = true;
        }
    };
    fix(g.frontMode, g.frontMode > 2, 0);
    fix(g.soundOn, g.soundOn > 1, 1);
    fix(g.functionKeysEnabled, g.functionKeysEnabled > 1, 0);
    fix(g.backgroundIndex, g.backgroundIndex != 0 && g.backgroundIndex != 7, 7);
    fix(g.restoreMode, g.restoreMode > 2, 0);
    fix(g.intensityOffset, g.intensityOffset != 0 && g.intensityOffset != 8, 8);
    corrected = corrected || badEmulation;
    return corrected;
}

}  // namespace

void ParseOptionsConfig(Globals& g, ConfigTexts& t) {
    g.frontMode = OptionDigit(t.options, 0);
    g.functionKeysEnabled = OptionDigit(t.options, 1);
    g.soundOn = OptionDigit(t.options, 2);
    g.restoreMode = OptionDigit(t.options, 3);
    t.options.clear();
}

std::string BuildOptionsConfig(const Globals& g) {
    return std::to_string(g.frontMode) + std::to_string(g.functionKeysEnabled) + std::to_string(g.soundOn) +
           std::to_string(g.restoreMode);
}

StoreResult ReadConfigFile(Globals& g, ConfigTexts& t, const std::string& path, const std::function<void()>& showConfigError) {
    t.keepFile = false;
    // Only the first line counts; a damaged file without line ends is not read whole.
    const StoreRead r = ReadStoreFile(path, kConfigLineLimit, "di configurazione");
    if (r.missing) {
        UseDefaults(g, t);
        return {};
    }
    if (!r.result.ok) {
        // Settings that could not be read are still the user's: the exit keeps them.
        UseDefaults(g, t);
        t.keepFile = true;
        return r.result;
    }
    if (r.size < 2) {
        // Too short to hold a setting: drop it, the next exit writes a fresh one.
        std::error_code ec;
        fs::remove(fs::path(path), ec);
        UseDefaults(g, t);
        return {};
    }

    std::string line = r.bytes;
    line.resize(std::min(line.find_first_of("\r\n"), line.size()));

    t.options = line.substr(0, 4);
    g.nextgraf = line.size() > 4 ? line.substr(4) : std::string();
    t.screenAtLoad = g.nextgraf;
    t.optionsAtLoad = t.options;
    ParseOptionsConfig(g, t);
    const bool badEmulation = g.nextgraf.size() > 2 && DigitValue(g.nextgraf[2]) > 1;
    ParseScreenConfig(g);

    // The file is left as it is; the corrected values differ from the loaded
    // copies, so the exit writes them.
    if (CorrectSettings(g, badEmulation) && showConfigError) showConfigError();
    return {};
}

StoreResult SaveConfigFile(Globals& g, ConfigTexts& t, const std::string& path, float windowFontSize) {
    g.nextgraf = BuildScreenConfig(g, windowFontSize);
    t.options = BuildOptionsConfig(g);
    const std::string line = t.options + g.nextgraf;
    if (t.keepFile)
        return {false, "Il file di configurazione " + path +
                           " non e' stato letto all'avvio: non viene sovrascritto e le impostazioni non sono salvate"};
    if (line == t.optionsAtLoad + t.screenAtLoad) return {};
    return ReplaceFileContent(path, line, "di configurazione");
}

}  // namespace zuduze
