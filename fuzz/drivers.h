// The fuzz drivers: each turns any bytes into calls on one part of the
// program and returns the first broken rule it sees (empty when none).
// The libFuzzer targets abort on a non-empty answer; the tests replay the
// kept findings through the same drivers.
#pragma once

#include <QFont>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace zuduze::fuzz {

using Driver = std::string (*)(const uint8_t* data, size_t size);

struct Target {
    const char* name;  // also the folder of its seeds and findings
    Driver run;
};

// Every target, in the order tools/fuzz.sh runs them.
std::span<const Target> Targets();
const Target* FindTarget(const std::string& name);

// The drawing target draws glyphs of this face (set once, before the first run).
void SetDrawingFont(const QFont& font);

std::string RunCeptCells(const uint8_t* data, size_t size);
std::string RunVt100Cells(const uint8_t* data, size_t size);
std::string RunDrawing(const uint8_t* data, size_t size);
std::string RunAddressPage(const uint8_t* data, size_t size);
std::string RunHandshake(const uint8_t* data, size_t size);
std::string RunConfigFile(const uint8_t* data, size_t size);
std::string RunFunctionKeyFile(const uint8_t* data, size_t size);
std::string RunCaretNotation(const uint8_t* data, size_t size);
std::string RunMemoView(const uint8_t* data, size_t size);
std::string RunTelnet(const uint8_t* data, size_t size);
std::string RunBoardsFile(const uint8_t* data, size_t size);

}  // namespace zuduze::fuzz
