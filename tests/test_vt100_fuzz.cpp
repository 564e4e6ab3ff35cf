// Replays the VT100 fuzz target's findings (vt100/fuzz/regressions) and a few
// composed worst cases through the target itself. The target aborts at the
// first check that fails, so each input runs in a child process.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <string>

#include "tests/fake_host.h"
// The target itself, so that the replay makes exactly its checks.
#include "vt100/fuzz/fuzz_vt100.cpp"

namespace zuduze::test {
namespace {

// One input as libFuzzer would hand it over; ends the child at once so that
// no exit handler runs under the parent's application.
[[noreturn]] void RunTarget(const std::string& input) {
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    std::_Exit(0);
}

class Vt100Fuzz : public ::testing::Test {
protected:
    void SetUp() override {
        // What the target's own initialisation sets up, minus the application.
        ASSERT_FALSE(TerminalFamily().isEmpty());
        CellFont() = QFont(TerminalFamily());
        CellFont().setPixelSize(kCell * 2);
    }
};

TEST_F(Vt100Fuzz, FoundInputsPassTheTarget) {
    QDir dir(QStringLiteral(ZZ_SOURCE_DIR "/vt100/fuzz/regressions"));
    int replayed = 0;
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        if (name.endsWith(QLatin1String(".md"))) continue;
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray b = f.readAll();
        const std::string input(b.constData(), static_cast<size_t>(b.size()));
        EXPECT_EXIT(RunTarget(input), ::testing::ExitedWithCode(0), "") << name.toStdString();
        ++replayed;
    }
    if (replayed == 0) GTEST_SKIP() << "no findings in " << dir.path().toStdString() << " yet";
}

// Flags byte: connection state (mod 6), 8 grey screen, 16 some blocks model-only,
// 32 some blocks minimised; then the block size as 1 + byte % 97.
std::string Input(int flags, int blockSize, const std::string& stream) {
    return std::string{static_cast<char>(flags), static_cast<char>(blockSize - 1)} + stream;
}

std::string Times(int n, const std::string& s) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST_F(Vt100Fuzz, ComposedWorstCasesPassTheTarget) {
    std::string every;
    for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
    const struct {
        const char* name;
        std::string input;
    } cases[] = {
        {"huge numbers and hundreds of semicolons, one byte per call",
         Input(2, 1, "\x1B[99999999999;99999999999Hx\x1B[" + Times(300, ";") + "H\x1B[4294967297Ay")},
        {"every byte value twice, grey screen, some calls model-only", Input(8 | 16 | 2, 6, every + every)},
        {"sequences cut at every block end, some calls minimised",
         Input(32 | 2, 3, Times(20, "\x1B[1;4m\x1B[10;20H\x1B[2J\x1B[K\x1B" "7\x1B[?25hab\x1B[7;8m\x1B[1J\x1B[0m"))},
        {"many scrolls inside one call", Input(2, 97, Times(200, "line\r\n") + "\x1B[7mend\x1B[5m" + Times(90, "w"))},
        {"an escape abandoned after 17 non-letters", Input(2, 5, "\x1B[" + Times(17, "1") + "x\x1B[" + Times(40, "?") + "y")},
        {"8-bit bytes inside sequences", Input(2, 4, "\x1B[\xB1\xBB\xB2H\x9B" "5A\xE1\xFF\x1B[2\xCA")},
    };
    for (const auto& k : cases) EXPECT_EXIT(RunTarget(k.input), ::testing::ExitedWithCode(0), "") << k.name;
}

}  // namespace
}  // namespace zuduze::test
