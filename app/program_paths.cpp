// The two layouts of the program's files, and the user folders they need.
#include "app/program_paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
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

// A folder is private when it is no link, the user owns it and no one else may enter it.
std::string NotPrivate(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return "non e' una cartella";
    if (st.st_uid != ::geteuid()) return "appartiene a un altro utente";
    if ((st.st_mode & 077) != 0) return "e' accessibile ad altri utenti";
    return {};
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

RuntimeDir UserRuntimeDir(const EnvLookup& env) {
    const std::string xdg = WithoutTrailingSlash(env("XDG_RUNTIME_DIR"));
    if (!xdg.empty() && xdg.front() == '/' && NotPrivate(xdg).empty()) return {xdg, {}};
    // No usable session folder: one of our own in the temporary folder.
    std::string tmp = WithoutTrailingSlash(env("TMPDIR"));
    if (tmp.empty() || tmp.front() != '/') tmp = "/tmp";
    const std::string dir = tmp + "/zuduze-runtime-" + std::to_string(::geteuid());
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return {{}, "impossibile creare la cartella " + dir + ": " + std::strerror(errno)};
    const std::string why = NotPrivate(dir);
    if (!why.empty()) return {{}, "la cartella " + dir + " non e' utilizzabile: " + why};
    return {dir, {}};
}

}  // namespace zuduze
