// The beep: BELs closer together than a system beep lasts sound once, so a
// board that floods BEL bytes gives a steady beeping, not a queue of beeps.
#include "core/beep_gate.h"
#include "tests/tty_fixture.h"

namespace zuduze::test {
namespace {

TEST(BeepGate, OneBeepPerSpacingWhateverTheRateOfRequests) {
    constexpr int64_t kS = BeepGate::kSpacingMs;
    struct Case {
        const char* what;
        std::vector<int64_t> at;      // request times, ms
        std::vector<bool> sounded;
    };
    const std::vector<Case> cases = {
        {"the first always sounds", {5}, {true}},
        {"a burst is one beep", {0, 0, 1, kS - 1}, {true, false, false, false}},
        {"spaced requests all sound", {0, kS, 2 * kS}, {true, true, true}},
        // Measured from the last beep that sounded, so a steady flood beeps steadily.
        {"a steady flood", {0, 40, 80, 120, 160, 200, 240}, {true, false, false, true, false, false, true}},
        {"a clock that went back does not mute", {1000, 10}, {true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BeepGate gate;
        std::vector<bool> got;
        for (int64_t t : c.at) got.push_back(gate.Allow(t));
        EXPECT_EQ(got, c.sounded);
    }
}

class WindowBeep : public TtyTest {};

TEST_F(WindowBeep, AFloodOfBellsInEitherEmulationIsOneSystemBeep) {
    TTY& w = Make();
    w.Load(false);
    int beeps = 0;
    w.systemBeep = [&] { ++beeps; };
    w.g.soundOn = 1;
    std::string bells(300, '\a');
    int16_t mode = 0;
    w.DecoderFor(Emulation::Prestel).Write(mode, bells);
    w.DecoderFor(Emulation::Vt100).Write(mode, bells);
    EXPECT_EQ(beeps, 1);
}

}  // namespace
}  // namespace zuduze::test
