// The hot-key table: which row a key finds, the help page it lays out, and
// the README's key table against it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/virtual_keys.h"
#include "dialogs/hot_keys.h"

namespace zuduze {
namespace {

using mods::kAlt;
using mods::kAltAny;
using mods::kCtrl;
using mods::kShift;

TEST(HotKeyTable, ExactRowsComeFirstAndEachRowNeedsItsAlt) {
    // One key with an exact Alt row beside an any-Alt one, and rows without Alt.
    const std::vector<HotKey> table = {
        {'M', kAltAny, HotAction::Memo},
        {'M', kAlt | kShift, HotAction::CaptureMemo},
        {'F', kAlt | kShift, HotAction::SavePicture},
        {'C', kCtrl | kShift, HotAction::Connect},
        {vk::F1 + 10, 0, HotAction::Help},
    };
    struct Case {
        int key, shift;
        bool armed;
        std::optional<HotAction> found;
    } cases[] = {
        {'M', kAlt, true, HotAction::Memo},
        {'M', kAlt | kShift, true, HotAction::CaptureMemo},
        {'M', kAlt | kCtrl | kShift, true, HotAction::Memo},  // any other combination: the any-Alt row
        {'F', kAlt | kShift, true, HotAction::SavePicture},
        {'F', kAlt, true, std::nullopt},  // an exact row only: plain Alt+F finds nothing
        {'M', kAlt | kShift, false, std::nullopt},  // an Alt row without the armed Alt
        {'C', kCtrl | kShift, false, HotAction::Connect},
        {'C', kCtrl, false, std::nullopt},
        {'C', kCtrl | kShift, true, std::nullopt},  // a row without Alt is not an Alt key
        {vk::F1 + 10, 0, false, HotAction::Help},
        {vk::F1 + 10, kShift, false, std::nullopt},
    };
    for (const Case& c : cases) {
        const HotKey* row = FindHotKey(table, c.key, c.shift, c.armed);
        EXPECT_EQ(row ? std::optional(row->action) : std::nullopt, c.found)
            << char(c.key) << " shift " << c.shift << (c.armed ? " armed" : "");
    }
}

TEST(HotKeyTable, NoRowHidesAnother) {
    std::set<std::pair<int, int>> seen;
    for (const HotKey& row : HotKeys())
        EXPECT_TRUE(seen.insert({row.key, row.modifiers}).second) << HotKeyName(row) << " has two rows";
}

TEST(HotKeyTable, HelpPagesByPageAndGroup) {
    const std::vector<HotKey> table = {
        {'A', kAltAny, HotAction::Notice, "ALT A", 1, 1},
        {'B', kAltAny, HotAction::Help},  // not on the page
        {'C', kAltAny, HotAction::Exit, "ALT C", 2, 1},
        {'D', kAltAny, HotAction::Memo, "ALT D", 1, 1},
        {'E', kAltAny, HotAction::Options, "ALT E", 1, 2},
    };
    EXPECT_EQ(HotKeyHelpPages(table), (std::vector<std::string>{"TASTI RAPIDI\r\rALT A\rALT D\r\rALT E\r", "ALT C\r"}));
}

// The README's key column, one name per key: "Alt+keypad − / +" is two keys.
std::set<std::string> ReadmeKeys() {
    std::ifstream in(ZZ_SOURCE_DIR "/README.md");
    std::set<std::string> keys;
    std::string line;
    bool inKeys = false;
    while (std::getline(in, line)) {
        if (line.rfind("## ", 0) == 0) inKeys = line == "## Keys";
        if (!inKeys || line.rfind("| ", 0) != 0 || line.rfind("| key ", 0) == 0) continue;
        std::string cell = line.substr(2, line.find(" |", 2) - 2);
        for (size_t p; (p = cell.find("\xE2\x88\x92")) != std::string::npos;) cell.replace(p, 3, "-");
        std::string last;
        for (size_t from = 0; from <= cell.size();) {
            const size_t to = std::min(cell.find(" / ", from), cell.size());
            std::string item = cell.substr(from, to - from);
            from = to + 3;
            if (item.size() == 1 && !last.empty()) item = last.substr(0, last.size() - 1) + item;
            keys.insert(item);
            last = item;
        }
    }
    return keys;
}

TEST(HotKeyTable, ReadmeListsEveryHotKeyAndNoOther) {
    const std::set<std::string> readme = ReadmeKeys();
    ASSERT_FALSE(readme.empty()) << "no key table in the README";
    std::set<std::string> table;
    for (const HotKey& row : HotKeys()) table.insert(HotKeyName(row));
    for (const std::string& name : table) EXPECT_TRUE(readme.count(name)) << "the README lacks " << name;
    for (const std::string& name : readme)
        if (name.rfind("Alt+", 0) == 0 || name.rfind("Ctrl+", 0) == 0)
            EXPECT_TRUE(table.count(name)) << "the README lists " << name << ", the table does not";
}

}  // namespace
}  // namespace zuduze
