// Where the program lives and what its files are called.
#pragma once

#include <string>

namespace zuduze {

struct ProgramFiles {
    std::string dir;       // directory of the executable, no trailing slash
    std::string baseName;  // lower-case base name of the executable
    std::string Path(const std::string& ext) const { return dir + "/" + baseName + ext; }
};

}  // namespace zuduze
