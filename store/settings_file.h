// The second settings file: what the one-line configuration has no place for
// (the window's place and state, and the flags of later features), as
// key=value lines. Keys it does not know are kept as they were read.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "store/store_io.h"

namespace zuduze {

class SettingsFile {
public:
    // A missing file reads as empty. A file that cannot be read is reported
    // and never written over at Save.
    StoreResult Read(const std::string& path);
    // Writes the whole file, only when something changed since Read.
    StoreResult Save();

    std::optional<std::string> Get(const std::string& key) const;
    // The number, or fallback when the key is missing or not a whole number.
    int GetInt(const std::string& key, int fallback) const;
    // Keys are letters, digits, "." and "_"; a value is one line.
    void Set(const std::string& key, const std::string& value);
    void SetInt(const std::string& key, int value) { Set(key, std::to_string(value)); }
    void Remove(const std::string& key);

    bool Changed() const { return changed_; }
    const std::string& Path() const { return path_; }
    // The file's text as Save writes it.
    std::string Text() const;

private:
    std::vector<std::pair<std::string, std::string>> entries_;  // in the file's order
    std::string path_;
    bool readable_ = true;
    bool changed_ = false;
};

}  // namespace zuduze
