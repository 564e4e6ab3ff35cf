// Reading, editing and saving the key=value settings file.
#include "store/settings_file.h"

#include <algorithm>
#include <charconv>

namespace zuduze {

namespace {
// Far more than any set of window settings; a larger file is read only this far.
constexpr std::size_t kSettingsLimit = 64 * 1024;
const char* const kWhat = "delle impostazioni";

bool ValidKey(const std::string& key) {
    return !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_';
    });
}

std::string Trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}
}  // namespace

StoreResult SettingsFile::Read(const std::string& path) {
    path_ = path;
    entries_.clear();
    changed_ = false;
    const StoreRead r = ReadStoreFile(path, kSettingsLimit, kWhat);
    readable_ = r.result.ok;
    if (!r.result.ok || r.missing) return r.result;
    std::size_t at = 0;
    while (at < r.bytes.size()) {
        std::size_t end = r.bytes.find('\n', at);
        if (end == std::string::npos) end = r.bytes.size();
        const std::string line = r.bytes.substr(at, end - at);
        at = end + 1;
        const std::size_t eq = line.find('=');
        // A line that is not key=value is dropped: the next save repairs the file.
        if (eq == std::string::npos) {
            if (!Trimmed(line).empty()) changed_ = true;
            continue;
        }
        const std::string key = Trimmed(line.substr(0, eq));
        if (!ValidKey(key)) {
            changed_ = true;
            continue;
        }
        const std::string value = Trimmed(line.substr(eq + 1));
        auto it = std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) { return e.first == key; });
        if (it != entries_.end()) {
            it->second = value;  // the last of a repeated key counts
            changed_ = true;
        } else {
            entries_.emplace_back(key, value);
        }
    }
    return {};
}

std::string SettingsFile::Text() const {
    std::string text;
    for (const auto& [key, value] : entries_) text += key + "=" + value + "\n";
    return text;
}

StoreResult SettingsFile::Save() {
    if (!changed_ || path_.empty()) return {};
    if (!readable_)
        return {false, "Il file delle impostazioni " + path_ +
                           " non e' stato letto all'avvio: non viene sovrascritto e le impostazioni non sono salvate"};
    StoreResult r = ReplaceFileContent(path_, Text(), kWhat);
    if (r.ok) changed_ = false;
    return r;
}

std::optional<std::string> SettingsFile::Get(const std::string& key) const {
    for (const auto& [k, v] : entries_)
        if (k == key) return v;
    return std::nullopt;
}

int SettingsFile::GetInt(const std::string& key, int fallback) const {
    const std::optional<std::string> v = Get(key);
    if (!v || v->empty()) return fallback;
    int n = 0;
    const char* end = v->data() + v->size();
    const auto [p, ec] = std::from_chars(v->data(), end, n);
    return ec == std::errc() && p == end ? n : fallback;
}

void SettingsFile::Set(const std::string& key, const std::string& value) {
    if (!ValidKey(key)) return;
    std::string line = value.substr(0, value.find_first_of("\r\n"));
    line = Trimmed(line);
    for (auto& [k, v] : entries_)
        if (k == key) {
            if (v != line) {
                v = line;
                changed_ = true;
            }
            return;
        }
    entries_.emplace_back(key, line);
    changed_ = true;
}

void SettingsFile::Remove(const std::string& key) {
    const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) { return e.first == key; });
    if (it == entries_.end()) return;
    entries_.erase(it);
    changed_ = true;
}

}  // namespace zuduze
