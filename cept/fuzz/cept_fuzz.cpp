// libFuzzer target for the CEPT decoder: any byte stream, cut into calls of
// every mode, must leave the page model and the drawing inside their bounds.
// Built and run by run_fuzz.sh beside it, not by the normal build.
#include <cstdio>
#include <cstdlib>

#include "cept/fuzz/cept_fuzz_driver.h"

namespace zuduze {

// The palette lives with the backing-image device context, which this target does not link.
QRgb PaletteRgb(int index) {
    static constexpr QRgb kPalette[16] = {
        0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
        0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
    };
    return kPalette[index & 15];
}

}  // namespace zuduze

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string error = zuduze::fuzz::RunCeptInput(data, size);
    if (!error.empty()) {
        std::fprintf(stderr, "CEPT check failed: %s\n", error.c_str());
        std::abort();
    }
    return 0;
}
