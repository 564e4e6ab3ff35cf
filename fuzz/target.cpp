// The libFuzzer entry for one driver, chosen at build time by ZZ_FUZZ_TARGET.
#include <QFontDatabase>
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz/drivers.h"

namespace {

const zuduze::fuzz::Target& This() {
    static const zuduze::fuzz::Target* t = zuduze::fuzz::FindTarget(ZZ_FUZZ_TARGET);
    if (!t) std::abort();
    return *t;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    if (std::strcmp(This().name, "drawing") == 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Never destroyed: the font cache must outlive every exit handler.
        static auto* app = new QGuiApplication(*argc, *argv);
        (void)app;
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(ZZ_SOURCE_DIR "/resources/TAV_CEPT.TTF"));
        if (id >= 0) zuduze::fuzz::SetDrawingFont(QFont(QFontDatabase::applicationFontFamilies(id).value(0)));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string error = This().run(data, size);
    if (!error.empty()) {
        std::fprintf(stderr, "%s: %s\n", This().name, error.c_str());
        std::abort();
    }
    return 0;
}
