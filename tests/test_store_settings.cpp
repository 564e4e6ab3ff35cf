// The second settings file: key=value lines read, repaired, kept and saved.
#include <sys/stat.h>

#include "store/settings_file.h"
#include "tests/test_store_util.h"

namespace zuduze {
namespace {

using SettingsTest = test::StoreDir;

TEST_F(SettingsTest, ReadsRepairsAndKeepsUnknownKeys) {
    struct Case {
        const char* name;
        const char* file;
        const char* key;
        const char* value;  // nullptr: absent
        bool changed;       // the next save rewrites the file
        const char* saved;  // what Text() gives back
    } cases[] = {
        {"plain", "window.x=10\nother=a b\n", "other", "a b", false, "window.x=10\nother=a b\n"},
        {"CR LF and blanks", " window.x = 10 \r\n", "window.x", "10", false, "window.x=10\n"},
        {"no end of line", "window.x=10", "window.x", "10", false, "window.x=10\n"},
        {"junk line dropped", "garbage\nwindow.x=10\n", "window.x", "10", true, "window.x=10\n"},
        {"bad key dropped", "wi ndow=1\nwindow.x=10\n", "wi ndow", nullptr, true, "window.x=10\n"},
        {"last of a repeat", "a=1\na=2\n", "a", "2", true, "a=2\n"},
        {"empty file", "", "a", nullptr, false, ""},
        {"blank lines", "\n\n", "a", nullptr, false, ""},
    };
    for (const Case& c : cases) {
        const std::string path = Path("zuduze.settings");
        Write(path, c.file);
        SettingsFile s;
        ASSERT_TRUE(s.Read(path).ok) << c.name;
        const auto v = s.Get(c.key);
        EXPECT_EQ(v.has_value(), c.value != nullptr) << c.name;
        if (v && c.value) {
            EXPECT_EQ(*v, c.value) << c.name;
        }
        EXPECT_EQ(s.Changed(), c.changed) << c.name;
        EXPECT_EQ(s.Text(), c.saved) << c.name;
    }
}

TEST_F(SettingsTest, NumbersWithFallback) {
    const std::string path = Path("zuduze.settings");
    Write(path, "a=12\nb=-3\nc=12x\nd=\ne=99999999999\n");
    SettingsFile s;
    ASSERT_TRUE(s.Read(path).ok);
    EXPECT_EQ(s.GetInt("a", 7), 12);
    EXPECT_EQ(s.GetInt("b", 7), -3);
    EXPECT_EQ(s.GetInt("c", 7), 7);
    EXPECT_EQ(s.GetInt("d", 7), 7);
    EXPECT_EQ(s.GetInt("e", 7), 7) << "out of range";
    EXPECT_EQ(s.GetInt("missing", 7), 7);
}

TEST_F(SettingsTest, SavedOnlyWhenChangedAndRoundTrips) {
    const std::string path = Path("zuduze.settings");
    SettingsFile s;
    ASSERT_TRUE(s.Read(path).ok) << "a missing file is an empty one";
    EXPECT_TRUE(s.Save().ok);
    EXPECT_FALSE(Exists(path)) << "nothing changed, nothing written";
    s.SetInt("window.x", 40);
    s.Set("window.state", "maximised\nsecond line");  // one line only
    s.Set("bad key", "x");                             // refused
    ASSERT_TRUE(s.Save().ok);
    EXPECT_EQ(Read(path), "window.x=40\nwindow.state=maximised\n");
    s.SetInt("window.x", 40);
    EXPECT_FALSE(s.Changed()) << "the same value is no change";
    s.Remove("window.x");
    ASSERT_TRUE(s.Save().ok);
    SettingsFile back;
    ASSERT_TRUE(back.Read(path).ok);
    EXPECT_FALSE(back.Get("window.x"));
    EXPECT_EQ(back.Get("window.state"), "maximised");
}

TEST_F(SettingsTest, UnusualFileReportedAndLeftInPlace) {
    const std::string dir = Path("zuduze.settings");
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    SettingsFile s;
    const StoreResult r = s.Read(dir);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("cartella"), std::string::npos) << r.message;
    s.SetInt("window.x", 1);
    const StoreResult saved = s.Save();
    EXPECT_FALSE(saved.ok);
    EXPECT_NE(saved.message.find(dir), std::string::npos) << saved.message;
    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

}  // namespace
}  // namespace zuduze
