// Where the program lives and what its files are called.
#pragma once

#include <string>

namespace zuduze {

struct ProgramFiles {
    std::string dir;       // directory of the executable, no trailing slash
    std::string baseName;  // lower-case base name of the executable
    // Set only for an installed program ("" = dir): the font's read-only
    // folder, the configuration and function keys, the memo.
    std::string fontDir{}, configDir{}, dataDir{};
    std::string Path(const std::string& ext) const {
        const std::string& d = ext == ".mem" ? dataDir : configDir;
        return (d.empty() ? dir : d) + "/" + baseName + ext;
    }
    std::string FontDir() const { return fontDir.empty() ? dir : fontDir; }
    bool Installed() const { return !fontDir.empty(); }
};

}  // namespace zuduze
