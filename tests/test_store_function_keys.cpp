// Function-key table: the two notations, the key file's repair and its record layout.
#include <array>
#include <string>
#include <vector>

#include "core/state.h"
#include "store/function_keys.h"
#include "tests/test_store_util.h"

namespace zuduze {
namespace {

std::string Field(const std::string& text) {
    std::string f = text;
    f.resize(kKeyFieldLength, ' ');
    return f;
}

TEST(FunctionKeyNotation, StoredAndEditableFormsMatch) {
    struct Case {
        std::string stored, editable;
    };
    const std::vector<Case> cases = {
        {"A\rB\x1b", "A^MB^E"},
        {"^M", "^^M"},
        {"^", "^^"},
        {"^^", "^^^^"},
        {"^\r", "^^^M"},
        {"\x1b[A", "^E[A"},
        {"ATH\r", "ATH^M"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.editable);
        EXPECT_EQ(EditableKeyText(c.stored), c.editable);
        EXPECT_EQ(StoredKeyText(c.editable), Field(c.stored));
    }
}

TEST(FunctionKeyNotation, EditorTextsAreFilteredAndCut) {
    struct Case {
        const char* name;
        std::string editable, stored;
    };
    const std::vector<Case> cases = {
        {"25 CR from 50 characters", [] {
             std::string s;
             for (int i = 0; i < 25; ++i) s += "^M";
             return s;
         }(), std::string(25, '\r')},
        {"lone carets stay", "^x^", "^x^"},
        {"caret before a literal E", "^^E", "^E"},
        {"lower-case letters are not codes", "^m^e", "^m^e"},
        {"controls and high bytes dropped", "a\x01" "b\xe9\xd5" "c", "abc"},
        {"a filtered character joins a code", "^\x01M", "\r"},
        {"trailing blanks ignored", "abc   ", "abc"},
        {"DEL kept", "a\x7f", "a\x7f"},
        {"cut at 100", std::string(150, 'z'), std::string(100, 'z')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StoredKeyText(c.editable), Field(c.stored));
    }
}

TEST(FunctionKeyNotation, LongCaretRunsAreResolvedQuickly) {
    const std::string runs(200'000, '^');
    EXPECT_EQ(StoredKeyText(runs), std::string(kKeyFieldLength, '^'));
}

TEST(FunctionKeyTable, StoreSetsBothHalves) {
    Globals g;
    std::array<std::string, 12> texts;
    texts[0] = "ATH^M  ";
    texts[1] = "a^^Mb";
    texts[11] = "x\x01y";
    StoreFunctionKeys(g, texts);
    EXPECT_EQ(g.functionKeyTexts[0], Field("ATH\r"));
    EXPECT_EQ(g.functionKeyTexts[12], "ATH^M");
    EXPECT_EQ(g.functionKeyTexts[1], Field("a^Mb"));
    EXPECT_EQ(g.functionKeyTexts[13], "a^^Mb");
    EXPECT_EQ(g.functionKeyTexts[11], Field("xy"));
    EXPECT_EQ(g.functionKeyTexts[2], Field(""));
    EXPECT_EQ(FunctionKeySendText(g, 112), "ATH\r");
    EXPECT_EQ(FunctionKeySendText(g, 113), "a^Mb");
    EXPECT_EQ(FunctionKeySendText(g, 123), "xy");
    EXPECT_EQ(FunctionKeySendText(g, 111), "");
    EXPECT_EQ(FunctionKeySendText(g, 124), "");
}

class FunctionKeyFile : public test::StoreDir {
protected:
    std::string key = Path("zuduze.key");
    Globals g;
};

TEST_F(FunctionKeyFile, FileOfAnyLengthBecomesOneRecord) {
    const std::string threeFields = Field("F1 text") + Field("F2\r") + Field("^");
    std::string full;
    for (int i = 0; i < 12; ++i) full += Field("key" + std::to_string(i + 1) + "  ");
    std::string long5000 = full + std::string(3800, '#');
    struct Case {
        const char* name;
        bool present;
        std::string bytes, record;
    };
    const std::vector<Case> cases = {
        {"missing", false, "", std::string(1200, ' ')},
        {"empty", true, "", std::string(1200, ' ')},
        {"300 bytes", true, threeFields, threeFields + std::string(900, ' ')},
        {"part of a field", true, "ab", "ab" + std::string(1198, ' ')},
        {"1200 bytes", true, full, full},
        {"5000 bytes", true, long5000, full},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(key);
        if (c.present) Write(key, c.bytes);
        g = Globals{};
        const StoreResult r = ReadFunctionKeys(g, key);
        EXPECT_TRUE(r.ok) << r.message;
        EXPECT_EQ(Read(key), c.record);
        for (std::size_t i = 0; i < 12; ++i) {
            std::string stored = c.record.substr(i * 100, 100);
            stored.erase(stored.find_last_not_of(' ') + 1);
            EXPECT_EQ(g.functionKeyTexts[i], stored) << i;
        }
    }
    // The 300-byte file's fields in both forms.
    Write(key, threeFields);
    ReadFunctionKeys(g, key);
    EXPECT_EQ(g.functionKeyTexts[0], "F1 text");
    EXPECT_EQ(g.functionKeyTexts[13], "F2^M");
    EXPECT_EQ(g.functionKeyTexts[14], "^^");
    EXPECT_EQ(g.functionKeyTexts[3], "");
    EXPECT_EQ(g.functionKeyTexts[15], "");
}

TEST_F(FunctionKeyFile, FullFieldsAndRawBytesAreKept) {
    std::string record = std::string(100, 'x') + Field("ends in blanks   ");
    for (int c = 0; c < 256 && record.size() < 1200; ++c) record += static_cast<char>(c);
    record.resize(1200, ' ');
    Write(key, record);
    ReadFunctionKeys(g, key);
    EXPECT_EQ(Read(key), record);
    EXPECT_EQ(FunctionKeySendText(g, 112), std::string(100, 'x'));
    EXPECT_EQ(FunctionKeySendText(g, 113), "ends in blanks");
    EXPECT_EQ(g.functionKeyTexts[2], record.substr(200, 100));
    EXPECT_EQ(FunctionKeyRecord(g), record);
}

TEST_F(FunctionKeyFile, SaveWritesTheRecordLayout) {
    std::array<std::string, 12> texts;
    texts[1] = "a^^Mb";
    texts[11] = std::string(50, 'w');
    StoreFunctionKeys(g, texts);
    const std::string expected = Field("") + Field("a^Mb") + std::string(900, ' ') + Field(std::string(50, 'w'));

    // Missing file and a longer leftover alike end as exactly the record.
    for (const bool leftover : {false, true}) {
        SCOPED_TRACE(leftover);
        std::filesystem::remove(key);
        if (leftover) Write(key, std::string(5000, '#'));
        const StoreResult r = SaveFunctionKeys(g, key);
        EXPECT_TRUE(r.ok) << r.message;
        EXPECT_EQ(Read(key), expected);
    }
    Globals back;
    ReadFunctionKeys(back, key);
    EXPECT_EQ(back.functionKeyTexts[13], "a^^Mb");
    EXPECT_EQ(back.functionKeyTexts[1], "a^Mb");
}

TEST_F(FunctionKeyFile, UnusableFileIsReportedNotDestroyed) {
    // No place to create the file: keys empty, a message.
    StoreResult r = ReadFunctionKeys(g, UnwritablePath("zuduze.key"));
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("zuduze.key"), std::string::npos);
    for (const std::string& t : g.functionKeyTexts) EXPECT_EQ(t, "");
    EXPECT_FALSE(SaveFunctionKeys(g, UnwritablePath("zuduze.key")).ok);

    // A directory in its place is left alone.
    std::filesystem::create_directory(key);
    r = ReadFunctionKeys(g, key);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(std::filesystem::is_directory(key));
    EXPECT_FALSE(SaveFunctionKeys(g, key).ok);
}

}  // namespace
}  // namespace zuduze
