// Where the program's files go: the portable and the installed layout, and a
// program started in the installed one.
#include <QFile>
#include <QScopeGuard>
#include <functional>
#include <unistd.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

#include "app/program_paths.h"
#include "tests/test_store_util.h"
#include "tests/tty_fixture.h"

namespace zuduze {
namespace {

namespace fs = std::filesystem;

struct Layout {
    std::string font, cfg, key, mem;
};

Layout LayoutOf(const ProgramFiles& f) {
    return {f.FontDir(), f.Path(".cfg"), f.Path(".key"), f.Path(".mem")};
}

class ProgramPaths : public test::StoreDir {
protected:
    std::string root = tmp.path().toStdString();
    std::map<std::string, std::string> env = {{"HOME", root + "/home"}};
    ProgramFiles Locate(const std::string& exe) {
        return LocateProgramFiles(root + exe, [this](const char* n) { return env.count(n) ? env[n] : ""; });
    }
    void Touch(const std::string& rel) {
        fs::create_directories(fs::path(root + rel).parent_path());
        Write(root + rel, "font");
    }
};

TEST_F(ProgramPaths, TheFilesDecideTheLayout) {
    struct Case {
        const char* name;
        std::vector<const char*> fonts;  // font files present, relative to the root
        std::vector<const char*> dirs;   // folders present
        const char* exe;
        bool installed;
    } cases[] = {
        {"build folder", {"/build/TAV_CEPT.TTF"}, {}, "/build/zuduze", false},
        // A copied folder called bin keeps its font beside the program, whatever is next to it.
        {"copied bin folder", {"/p/bin/TAV_CEPT.TTF", "/p/share/zuduze/TAV_CEPT.TTF"}, {}, "/p/bin/zuduze", false},
        {"installed", {"/usr/share/zuduze/TAV_CEPT.TTF"}, {}, "/usr/bin/zuduze", true},
        {"installed, font lost", {}, {"/usr/share/zuduze"}, "/usr/bin/zuduze", true},
        {"bin without share", {}, {"/usr/bin"}, "/usr/bin/zuduze", false},
        {"share beside a folder not called bin", {"/opt/share/zuduze/TAV_CEPT.TTF"}, {}, "/opt/app/zuduze", false},
    };
    for (const Case& c : cases) {
        fs::remove_all(root);
        fs::create_directories(root);
        for (const char* f : c.fonts) Touch(f);
        for (const char* d : c.dirs) fs::create_directories(root + d);
        const ProgramFiles f = Locate(c.exe);
        EXPECT_EQ(f.Installed(), c.installed) << c.name;
        const std::string exeDir = fs::path(root + c.exe).parent_path().string();
        EXPECT_EQ(f.dir, exeDir) << c.name;
        if (!c.installed) {
            EXPECT_EQ(f.FontDir(), exeDir) << c.name;
            EXPECT_EQ(f.Path(".mem"), exeDir + "/zuduze.mem") << c.name;
        }
    }
}

TEST_F(ProgramPaths, InstalledFilesFollowTheXdgVariables) {
    Touch("/usr/share/zuduze/TAV_CEPT.TTF");
    const std::string share = root + "/usr/share/zuduze", home = root + "/home";
    struct Case {
        const char* name;
        std::string configHome, dataHome;
        Layout want;
    } cases[] = {
        {"defaults", "", "", {share, home + "/.config/zuduze/zuduze.cfg", home + "/.config/zuduze/zuduze.key",
                              home + "/.local/share/zuduze/zuduze.mem"}},
        {"set", root + "/c/", root + "/d",
         {share, root + "/c/zuduze/zuduze.cfg", root + "/c/zuduze/zuduze.key", root + "/d/zuduze/zuduze.mem"}},
        // Relative values are not XDG folders: the defaults apply.
        {"relative", "c", "d", {share, home + "/.config/zuduze/zuduze.cfg", home + "/.config/zuduze/zuduze.key",
                                home + "/.local/share/zuduze/zuduze.mem"}},
    };
    for (const Case& c : cases) {
        env["XDG_CONFIG_HOME"] = c.configHome;
        env["XDG_DATA_HOME"] = c.dataHome;
        const Layout got = LayoutOf(Locate("/usr/bin/zuduze"));
        EXPECT_EQ(got.font, c.want.font) << c.name;
        EXPECT_EQ(got.cfg, c.want.cfg) << c.name;
        EXPECT_EQ(got.key, c.want.key) << c.name;
        EXPECT_EQ(got.mem, c.want.mem) << c.name;
    }
}

TEST_F(ProgramPaths, NamedAfterTheProgramFile) {
    for (auto [exe, base] : {std::pair{"/b/ZUDUZE.EXE", "zuduze"}, {"/b/zuduze-1.1", "zuduze-1.1"}, {"/b/Zz", "zz"}})
        EXPECT_EQ(Locate(exe).baseName, base) << exe;
}

TEST_F(ProgramPaths, UserFoldersAreMadeForTheUserAlone) {
    const std::string deep = root + "/a/b/zuduze";
    ASSERT_TRUE(MakeUserDir(deep));
    for (const std::string& d : {root + "/a", root + "/a/b", deep}) {
        struct stat st {};
        ASSERT_EQ(::stat(d.c_str(), &st), 0) << d;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << d;
    }
    EXPECT_TRUE(MakeUserDir(deep));  // already there
    EXPECT_FALSE(MakeUserDir(UnwritablePath("zuduze")));
}

// Without XDG_RUNTIME_DIR Qt gets a folder of the user's own, never one that
// another user or a link could have put in its place.
// A program started in the installed layout reads the packaged font and
// writes nothing beside the executable.
class InstalledRun : public test::TtyTest {
protected:
    std::string root = Dir();
    ProgramFiles Installed(bool fontEmpty) {
        fs::create_directories(root + "/usr/bin");
        fs::create_directories(root + "/usr/share/zuduze");
        const QString font = QString::fromStdString(root + "/usr/share/zuduze/TAV_CEPT.TTF");
        if (fontEmpty) {
            QFile f(font);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        } else {
            EXPECT_TRUE(QFile::copy(QStringLiteral(ZZ_SOURCE_DIR "/resources/TAV_CEPT.TTF"), font));
        }
        ProgramFiles files = LocateProgramFiles(root + "/usr/bin/zuduze", [this](const char* n) -> std::string {
            if (std::string(n) == "XDG_CONFIG_HOME") return root + "/config";
            if (std::string(n) == "XDG_DATA_HOME") return root + "/data";
            return "";
        });
        EXPECT_TRUE(files.Installed());
        EXPECT_TRUE(MakeUserDir(files.configDir));
        EXPECT_TRUE(MakeUserDir(files.dataDir));
        return files;
    }
};

TEST_F(InstalledRun, FontFromShareSettingsInTheConfigFolder) {
    TTY& w = Make(Installed(/*fontEmpty=*/false));
    w.Load(false);
    EXPECT_TRUE(dialogsSeen.empty());
    EXPECT_EQ(w.WindowFontName(), QStringLiteral("ZIRAVa_dove"));
    EXPECT_EQ(w.g.fontFileBase, root + "/usr/share/zuduze/TAV_CEPT");
    EXPECT_TRUE(fs::exists(root + "/config/zuduze/zuduze.key"));
    w.ExitProgram();
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(fs::exists(root + "/config/zuduze/zuduze.cfg"));
    EXPECT_TRUE(fs::is_empty(root + "/usr/bin"));
    EXPECT_TRUE(fs::exists(root + "/usr/share/zuduze/TAV_CEPT.TTF"));
}

TEST_F(InstalledRun, AnEmptyPackagedFontIsReportedNotDeleted) {
    TTY& w = Make(Installed(/*fontEmpty=*/true));
    w.Load(false);
    EXPECT_EQ(dialogsSeen, (std::vector<std::string>{"zuduze::Form6"}));
    EXPECT_TRUE(fs::exists(root + "/usr/share/zuduze/TAV_CEPT.TTF"));
}

}  // namespace
}  // namespace zuduze
