// The table of fuzz targets.
#include <array>

#include "fuzz/drivers.h"

namespace zuduze::fuzz {

std::span<const Target> Targets() {
    static constexpr std::array<Target, 11> kTargets = {{
        {"cept_cells", RunCeptCells},
        {"vt100_cells", RunVt100Cells},
        {"drawing", RunDrawing},
        {"address_page", RunAddressPage},
        {"handshake", RunHandshake},
        {"config_file", RunConfigFile},
        {"function_keys", RunFunctionKeyFile},
        {"caret_notation", RunCaretNotation},
        {"memo_view", RunMemoView},
        {"telnet", RunTelnet},
        {"boards_file", RunBoardsFile},
    }};
    return kTargets;
}

const Target* FindTarget(const std::string& name) {
    for (const Target& t : Targets())
        if (name == t.name) return &t;
    return nullptr;
}

}  // namespace zuduze::fuzz
