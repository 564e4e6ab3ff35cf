// Where the program's files are. A build or a copied folder keeps everything
// beside the executable; an installed program (PREFIX/bin with the font in
// PREFIX/share/zuduze) reads its font there and keeps the user's files in the
// XDG folders.
#pragma once

#include <functional>
#include <string>

#include "core/program_files.h"

namespace zuduze {

// Reads an environment variable; "" when unset.
using EnvLookup = std::function<std::string(const char* name)>;
std::string ProcessEnv(const char* name);

// exePath: absolute path of the running executable. The layout follows the
// files alone (never the user or the folder's write permission), so running
// as root cannot send the user's files into a system folder or the reverse.
ProgramFiles LocateProgramFiles(const std::string& exePath, const EnvLookup& env = ProcessEnv);

// Creates the missing folders of path, each readable by the user alone, as
// the XDG rules ask. False when the folder is not there afterwards.
bool MakeUserDir(const std::string& path);

// The user's private runtime folder, for the lock, the socket and anything
// that must not be shared: XDG_RUNTIME_DIR when it is a folder the user owns
// and alone may enter, else <TMPDIR or /tmp>/zuduze-runtime-<uid>, created
// 0700. A folder under that name that is not the user's own, or is open to
// others, is refused: error then says why (Italian, for the user) and path is "".
struct RuntimeDir {
    std::string path;
    std::string error;
};
RuntimeDir UserRuntimeDir(const EnvLookup& env = ProcessEnv);

}  // namespace zuduze
