// The two layouts of the program's files, and the user folders they need.
#include "app/program_paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace zuduze {

namespace fs = std::filesystem;

namespace {

std::string WithoutTrailingSlash(std::string p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

// An XDG variable counts only when it holds an absolute path.
std::string XdgHome(const EnvLookup& env, const char* name, const char* underHome) {
    const std::string v = env(name);
    if (!v.empty() && v.front() == '/') return WithoutTrailingSlash(v);
    std::string home = env("HOME");
    if (home.empty()) {
        const passwd* pw = ::getpwuid(::getuid());
        if (pw && pw->pw_dir) home = pw->pw_dir;
    }
    home = WithoutTrailingSlash(home);
    if (home == "/") home.clear();
    return home + underHome;
}

}  // namespace

std::string ProcessEnv(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

ProgramFiles LocateProgramFiles(const std::string& exePath, const EnvLookup& env) {
    const fs::path exe(exePath);
    ProgramFiles files;
    files.dir = exe.parent_path().string();
    // Named after the program file; only a Windows ".exe" is an extension here ("zuduze-1.1" stays whole).
    std::string base = exe.filename().string();
    for (char& c : base) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (base.size() > 4 && base.compare(base.size() - 4, 4, ".exe") == 0) base.resize(base.size() - 4);
    files.baseName = base;

    std::error_code ec;
    // The font beside the executable always means the portable layout.
    if (fs::exists(exe.parent_path() / "TAV_CEPT.TTF", ec)) return files;
    const fs::path bin = exe.parent_path();
    const fs::path share = bin.parent_path() / "share" / "zuduze";
    if (bin.filename() != "bin" || !fs::is_directory(share, ec)) return files;

    files.fontDir = share.string();
    files.configDir = XdgHome(env, "XDG_CONFIG_HOME", "/.config") + "/zuduze";
    files.dataDir = XdgHome(env, "XDG_DATA_HOME", "/.local/share") + "/zuduze";
    return files;
}

bool MakeUserDir(const std::string& path) {
    std::error_code ec;
    if (path.empty()) return false;
    if (fs::is_directory(path, ec)) return true;
    const fs::path p(path);
    if (p.has_parent_path() && p.parent_path() != p && !MakeUserDir(p.parent_path().string())) return false;
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return fs::is_directory(path, ec);
}

namespace {

// A folder of the user's own that no one else can enter; a link is not followed.
bool PrivateDir(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 07777) == 0700;
}

}  // namespace

std::string ProvideRuntimeDir(const std::string& base) {
    if (!ProcessEnv("XDG_RUNTIME_DIR").empty()) return "";
    std::string dir = base + "/zuduze-runtime-" + std::to_string(::geteuid());
    ::mkdir(dir.c_str(), 0700);
    if (!PrivateDir(dir)) {
        // The name is taken (another user, a link, other rights): a fresh folder instead.
        std::string tmpl = base + "/zuduze-runtime-XXXXXX";
        if (!::mkdtemp(tmpl.data())) return "";
        dir = tmpl;
        if (!PrivateDir(dir)) return "";
    }
    ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    return dir;
}

}  // namespace zuduze
