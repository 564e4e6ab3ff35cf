// VT100 welcome screen shown while no board is connected: the title, the
// ZUDUZE lettering in underscore art and the closing rule.
#include "vt100/vt100.h"

namespace zuduze {

namespace {

// Twelve lines of lettering, in three bands of four (each band gets its colour code).
constexpr const char* kLogo[12] = {
    "________  __    __  ______    __    __  ________  ________",
    "________  __    __  __   __   __    __  ________  ________",
    "      __  __    __  __    __  __    __        __  __      ",
    "     __   __    __  __    __  __    __       __   __      ",
    "    __    __    __  __    __  __    __      __    __      ",
    "   __     __    __  __    __  __    __     __     ______  ",
    "  __      __    __  __    __  __    __    __      ______  ",
    " __       __    __  __    __  __    __   __       __      ",
    "__        __    __  __    __  __    __  __        __      ",
    "__        __    __  __    __  __    __  __        __      ",
    "________  ________  __   __   ________  ________  ________",
    "________   ______   ______     ______   ________  ________",
};

constexpr const char* kBandColours[3] = {"\x1b[37m", "\x1b[36m", "\x1b[34m"};

}  // namespace

void Vt100::VtWelcome(int16_t mode) {
    const std::string indent(16, ' ');
    std::string s;
    s.reserve(2048);
    s += "\x1b[2J\x1b[H\r\n  \x1b[36m";
    s += "ZUDUZE versione " ZZ_VERSION " - Emulazione VT100";
    s += "\x1b[34m\r\n";
    s += "  " + std::string(20, '_') + "\r\n\n\n\n";
    for (int band = 0; band < 3; ++band) {
        s += kBandColours[band];
        for (int i = 0; i < 4; ++i) {
            s += indent;
            s += kLogo[band * 4 + i];
            s += "\r\n";
        }
    }
    s += indent + "\r\n\n\n";
    s += std::string(kColumns, '_');
    s += "\x1b[0m";
    VtWrite(mode, s);
    welcomeRows_ = kRows;
}

}  // namespace zuduze
