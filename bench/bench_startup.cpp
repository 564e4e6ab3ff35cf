// Start-up to the first painted welcome page, offscreen, and the resident
// memory afterwards; a trace line into a full debug window.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fstream>
#include <memory>

#include "app/inet.h"
#include "dialogs/form13.h"

namespace {

long ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kb = 0;
            status >> kb;
            return kb;
        }
        status.ignore(1 << 20, '\n');
    }
    return 0;
}

// Builds the main window and runs the loop until the welcome page is painted.
void StartToFirstWelcome(benchmark::State& state) {
    QTemporaryDir dir;
    QFile::copy(QStringLiteral(ZZ_SOURCE_DIR "/resources/TAV_CEPT.TTF"), dir.path() + "/TAV_CEPT.TTF");
    for (auto _ : state) {
        auto w = std::make_unique<zuduze::TTY>(zuduze::ProgramFiles{dir.path().toStdString(), "zuduze"});
        w->exitFunction = [](int) {};
        bool painted = false;
        QObject::connect(w.get(), &zuduze::TTY::repainted, [&] { painted = true; });
        w->Load(false);
        while (!painted) QCoreApplication::processEvents();
        state.PauseTiming();
        w.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rss_MB"] = static_cast<double>(ResidentKb()) / 1024.0;
}

// The first start in a process, with fonts, styles and the glyph cache cold; then warm ones.
void BM_FirstStartInProcess(benchmark::State& state) { StartToFirstWelcome(state); }
BENCHMARK(BM_FirstStartInProcess)->Unit(benchmark::kMillisecond)->Iterations(1);
void BM_StartToFirstWelcome(benchmark::State& state) { StartToFirstWelcome(state); }
BENCHMARK(BM_StartToFirstWelcome)->Unit(benchmark::kMillisecond)->Iterations(10);

// One trace line into a debug window whose box is already full: the cost
// must not grow with what the box holds.
void BM_DebugTraceIntoAFullBox(benchmark::State& state) {
    QTemporaryDir dir;
    zuduze::TTY w(zuduze::ProgramFiles{dir.path().toStdString(), "zuduze"});
    w.exitFunction = [](int) {};
    zuduze::Form13 f(w);
    const std::string line = "T6 STprg  5STcon  2 " + std::string(40, '.');
    while (f.Text().size() + line.size() + 2 <= zuduze::Form13::kCapacity) f.DebugTrace(line);
    for (auto _ : state) f.DebugTrace(line);
}
BENCHMARK(BM_DebugTraceIntoAFullBox)->Unit(benchmark::kMicrosecond);

}  // namespace
