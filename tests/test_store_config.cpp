// Configuration file: reading with its corrections, change detection and saving.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/state.h"
#include "store/config.h"
#include "store/store_io.h"
#include "tests/test_store_util.h"

namespace zuduze {
namespace {

struct ReadCase {
    const char* name;
    bool present;
    std::string bytes;
    int front, keys, sound, restore, background, intensity, emulation;
    float size;
    int messages;
    bool keptFile;
    std::string optionsAtLoad, screenAtLoad;
};

class ConfigFile : public test::StoreDir {
protected:
    std::string cfg = Path("zuduze.cfg");
    Globals g;
    ConfigTexts t;
    int messages = 0;

    StoreResult Load() {
        return ReadConfigFile(g, t, cfg, [this] { ++messages; });
    }
};

TEST_F(ConfigFile, ReadTable) {
    const std::vector<ReadCase> cases = {
        {"no file", false, "", 0, 0, 0, 0, 7, 0, 0, 0, 0, false, "", ""},
        {"empty file", true, "", 0, 0, 0, 0, 7, 0, 0, 0, 0, false, "", ""},
        {"one byte", true, "9", 0, 0, 0, 0, 7, 0, 0, 0, 0, false, "", ""},
        {"example line", true, "001070012", 0, 0, 1, 0, 7, 0, 0, 12, 0, true, "0010", "70012"},
        {"seven nines", true, "999999912", 0, 0, 1, 0, 7, 8, 0, 12, 1, true, "9999", "99912"},
        {"all in range, CR LF and more lines", true, "2112781" "13.8\r\n999999912", 2, 1, 1, 2, 7, 8, 1, 13.8f, 0,
         true, "2112", "78113.8"},
        {"LF end", true, "0000001" "9.75\n9", 0, 0, 0, 0, 0, 0, 1, 9.75f, 0, true, "0000", "0019.75"},
        {"CR end", true, "1000700" "10\r9", 1, 0, 0, 0, 7, 0, 0, 10, 0, true, "1000", "70010"},
        {"short line: black background", true, "21", 2, 1, 0, 0, 0, 0, 0, 0, 0, true, "21", ""},
        {"line end at once", true, "\r\n0010700", 0, 0, 0, 0, 0, 0, 0, 0, 0, true, "", ""},
        {"non-digits read as 0", true, "ab3x7y0zz", 0, 0, 1, 0, 7, 0, 0, 0, 1, true, "ab3x", "7y0zz"},
        {"single bad digits", true, "3223310" "8", 0, 0, 1, 0, 7, 8, 0, 8, 1, true, "3223", "3108"},
        {"emulation 2", true, "0000002", 0, 0, 0, 0, 0, 0, 0, 0, 1, true, "0000", "002"},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(cfg);
        if (c.present) Write(cfg, c.bytes);
        g = Globals{};
        t = ConfigTexts{};
        messages = 0;
        EXPECT_TRUE(Load().ok);
        EXPECT_EQ(g.frontMode, c.front);
        EXPECT_EQ(g.functionKeysEnabled, c.keys);
        EXPECT_EQ(g.soundOn, c.sound);
        EXPECT_EQ(g.restoreMode, c.restore);
        EXPECT_EQ(g.backgroundIndex, c.background);
        EXPECT_EQ(g.intensityOffset, c.intensity);
        EXPECT_EQ(StoredValue(g.emulation), c.emulation);
        EXPECT_FLOAT_EQ(g.fontSize, c.size);
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(Exists(cfg), c.keptFile);
        if (c.keptFile) {
            EXPECT_EQ(Read(cfg), c.bytes) << "reading must not change the file";
        }
        EXPECT_EQ(t.optionsAtLoad, c.optionsAtLoad);
        EXPECT_EQ(t.screenAtLoad, c.screenAtLoad);
        EXPECT_TRUE(t.options.empty());
        EXPECT_TRUE(g.nextgraf.empty());
    }
}

TEST_F(ConfigFile, MessageComesOnceAfterAllCorrections) {
    Write(cfg, "999999912");
    Globals seen;
    ReadConfigFile(g, t, cfg, [&] {
        ++messages;
        seen = g;
    });
    ASSERT_EQ(messages, 1);
    EXPECT_EQ(seen.frontMode, 0);
    EXPECT_EQ(seen.soundOn, 1);
    EXPECT_EQ(seen.emulation, Emulation::Prestel);
    EXPECT_EQ(seen.intensityOffset, 8);
}

TEST_F(ConfigFile, DamagedContentIsReadSafely) {
    std::string binary;
    unsigned x = 12345;
    for (int i = 0; i < 100000; ++i) {
        x = x * 1103515245u + 12345u;
        binary += static_cast<char>((x >> 16) & 0xFF);
    }
    std::string noCrLf;
    for (unsigned char c : binary)
        if (c != '\r' && c != '\n') noCrLf += static_cast<char>(c);
    constexpr std::size_t kTenMb = 10 * 1024 * 1024;
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"binary", binary},
        {"binary without line ends", noCrLf},
        {"zero bytes", std::string(5000, '\0')},
        {"10 MB of letters without line end", "0010701" "2" + std::string(kTenMb, 'x')},
        {"10 MB of digits without line end", "0010701" + std::string(kTenMb, '9')},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        Write(cfg, bytes);
        g = Globals{};
        t = ConfigTexts{};
        messages = 0;
        EXPECT_TRUE(Load().ok);
        EXPECT_LE(g.frontMode, 2);
        EXPECT_LE(g.functionKeysEnabled, 1);
        EXPECT_LE(g.soundOn, 1);
        EXPECT_LE(g.restoreMode, 2);
        EXPECT_TRUE(g.backgroundIndex == 0 || g.backgroundIndex == 7);
        EXPECT_TRUE(g.intensityOffset == 0 || g.intensityOffset == 8);
        EXPECT_LE(StoredValue(g.emulation), 1);
        EXPECT_TRUE(std::isfinite(g.fontSize));
        EXPECT_LE(messages, 1);
        EXPECT_LE(t.optionsAtLoad.size() + t.screenAtLoad.size(), kConfigLineLimit);
        EXPECT_EQ(Read(cfg).size(), bytes.size()) << "the file is only read";
    }
    // The long line keeps its digits and its size text.
    Write(cfg, "0010701" "2" + std::string(kTenMb, 'x'));
    g = Globals{};
    t = ConfigTexts{};
    Load();
    EXPECT_EQ(g.emulation, Emulation::Vt100);
    EXPECT_FLOAT_EQ(g.fontSize, 2);
}

TEST_F(ConfigFile, DirectoryInPlaceOfFileIsReportedAndKept) {
    std::filesystem::create_directory(cfg);
    const StoreResult r = Load();
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find(cfg), std::string::npos);
    EXPECT_EQ(g.backgroundIndex, 7);
    EXPECT_TRUE(std::filesystem::is_directory(cfg));
    EXPECT_EQ(messages, 0);
}

TEST_F(ConfigFile, OptionsTextRoundTrip) {
    t.options = "2101";
    ParseOptionsConfig(g, t);
    EXPECT_EQ(g.frontMode, 2);
    EXPECT_EQ(g.functionKeysEnabled, 1);
    EXPECT_EQ(g.soundOn, 0);
    EXPECT_EQ(g.restoreMode, 1);
    EXPECT_TRUE(t.options.empty());
    EXPECT_EQ(BuildOptionsConfig(g), "2101");
}

TEST_F(ConfigFile, FirstRunCreatesTheFileWithoutLineEnd) {
    Load();
    const StoreResult r = SaveConfigFile(g, t, cfg, 13.8f);
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_EQ(Read(cfg), "0000700" "13.8");
}

TEST_F(ConfigFile, UnchangedSettingsAreNotWritten) {
    for (const std::string bytes : {"001070012", "001070012\r\nsecond line"}) {
        SCOPED_TRACE(bytes);
        Write(cfg, bytes);
        g = Globals{};
        t = ConfigTexts{};
        Load();
        EXPECT_TRUE(SaveConfigFile(g, t, cfg, 12).ok);
        EXPECT_EQ(Read(cfg), bytes);
    }
    // Sound switched off and on again: still the same line.
    g = Globals{};
    t = ConfigTexts{};
    Load();
    std::filesystem::remove(cfg);
    g.soundOn = 0;
    g.soundOn = 1;
    EXPECT_TRUE(SaveConfigFile(g, t, cfg, 12).ok);
    EXPECT_FALSE(Exists(cfg));
}

TEST_F(ConfigFile, ChangesAreWritten) {
    struct Case {
        const char* name;
        std::string before;
        std::function<void(Globals&)> change;
        float windowSize;
        std::string after;
    };
    const std::vector<Case> cases = {
        {"corrected digits", "999999912", [](Globals&) {}, 12, "001078012"},
        {"option changed", "001070012", [](Globals& gl) { gl.frontMode = 2; }, 12, "201070012"},
        {"window size differs", "001070012", [](Globals&) {}, 9.75f, "00107009.75"},
        {"size of 0 saved as the real size", "0010701", [](Globals&) {}, 13.8f, "001070113.8"},
        {"same value, other spelling", "0010700012.0", [](Globals&) {}, 12, "001070012"},
        {"short line", "21", [](Globals&) {}, 12, "210000012"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(cfg, c.before);
        g = Globals{};
        t = ConfigTexts{};
        Load();
        c.change(g);
        const StoreResult r = SaveConfigFile(g, t, cfg, c.windowSize);
        EXPECT_TRUE(r.ok) << r.message;
        EXPECT_EQ(Read(cfg), c.after);
        // What was written reads back to the same settings, without a message.
        Globals back;
        ConfigTexts backTexts;
        int backMessages = 0;
        ReadConfigFile(back, backTexts, cfg, [&] { ++backMessages; });
        EXPECT_EQ(backMessages, 0);
        EXPECT_EQ(back.frontMode, g.frontMode);
        EXPECT_EQ(back.intensityOffset, g.intensityOffset);
        EXPECT_FLOAT_EQ(back.fontSize, c.windowSize);
    }
}

TEST_F(ConfigFile, UnwritableFileIsReported) {
    for (const std::string& target : {UnwritablePath("zuduze.cfg"), Path("a_directory")}) {
        SCOPED_TRACE(target);
        std::filesystem::create_directory(Path("a_directory"));
        g = Globals{};
        t = ConfigTexts{};
        ReadConfigFile(g, t, target, nullptr);
        const StoreResult r = SaveConfigFile(g, t, target, 12);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.message.find(target), std::string::npos) << r.message;
    }
    EXPECT_TRUE(std::filesystem::is_directory(Path("a_directory")));
}

}  // namespace
}  // namespace zuduze
