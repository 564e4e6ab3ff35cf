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

// A runtime folder for Qt when XDG_RUNTIME_DIR is unset (root, runuser):
// base/zuduze-runtime-UID, made 0700 and checked to be the user's own folder,
// else a fresh private one beside it. The variable is set to it; the folder
// is returned, or "" when the variable was set already or nothing could be made.
std::string ProvideRuntimeDir(const std::string& base = "/tmp");

}  // namespace zuduze
