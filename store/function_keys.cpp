// Conversions between the key notations, and reading and writing the key file.
#include "store/function_keys.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "core/state.h"

namespace zuduze {

namespace {

constexpr char kCR = 13;
constexpr char kEsc = 27;

std::string RTrimSpaces(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// Replaces until no occurrence is left: sweeps left to right until a sweep
// finds nothing, linear per sweep even on long texts.
void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
    for (bool changed = true; changed;) {
        changed = false;
        std::string out;
        out.reserve(s.size());
        for (std::size_t i = 0; i < s.size();) {
            if (s.compare(i, from.size(), from) == 0) {
                out += to;
                i += from.size();
                changed = true;
            } else {
                out += s[i++];
            }
        }
        s = std::move(out);
    }
}

void FillFromTable(Globals& g, const std::string& table) {
    for (std::size_t i = 0; i < 12; ++i) {
        g.functionKeyTexts[i] = RTrimSpaces(table.substr(i * kKeyFieldLength, kKeyFieldLength));
        g.functionKeyTexts[i + 12] = EditableKeyText(g.functionKeyTexts[i]);
    }
}

}  // namespace

std::string EditableKeyText(const std::string& stored) {
    // One left-to-right pass: each caret is doubled once, and the "^" of a
    // "^M" or "^E" written here is never doubled again.
    std::string out;
    out.reserve(stored.size() + 8);
    for (char c : stored) {
        if (c == '^')
            out += "^^";
        else if (c == kCR)
            out += "^M";
        else if (c == kEsc)
            out += "^E";
        else
            out += c;
    }
    return out;
}

std::string StoredKeyText(const std::string& editable) {
    const std::string e = RTrimSpaces(editable);
    std::string s;
    for (char c : e) {
        const auto code = static_cast<unsigned char>(c);
        if (code >= 32 && code <= 127) s += c;
    }
    if (!e.empty()) {
        ReplaceAll(s, "^^", std::string(1, kCaretPlaceholder));
        ReplaceAll(s, "^M", std::string(1, kCR));
        ReplaceAll(s, "^E", std::string(1, kEsc));
        ReplaceAll(s, std::string(1, kCaretPlaceholder), "^");
    }
    s.resize(kKeyFieldLength, ' ');
    return s;
}

StoreResult ReadFunctionKeys(Globals& g, const std::string& keyPath) {
    const std::string blank(kKeyRecordLength, ' ');
    const StoreRead r = ReadStoreFile(keyPath, kKeyRecordLength, "dei tasti funzione");
    std::string table = blank;
    if (!r.missing) {
        if (!r.result.ok) {
            // Never repair what could not be read: the keys stay empty for this run.
            FillFromTable(g, blank);
            return r.result;
        }
        if (r.size == kKeyRecordLength && r.bytes.size() == kKeyRecordLength) {
            FillFromTable(g, r.bytes);
            return {};
        }
        // Short: keep the bytes read, spaces after them. Long: the first 1200.
        table.replace(0, r.bytes.size(), r.bytes);
    }
    FillFromTable(g, table);
    return ReplaceFileContent(keyPath, table, "dei tasti funzione");
}

void StoreFunctionKeys(Globals& g, const std::array<std::string, 12>& editorTexts) {
    for (std::size_t i = 0; i < 12; ++i) {
        g.functionKeyTexts[i + 12] = RTrimSpaces(editorTexts[i]);
        g.functionKeyTexts[i] = StoredKeyText(editorTexts[i]);
    }
}

std::string FunctionKeyRecord(const Globals& g) {
    std::string record(kKeyRecordLength, ' ');
    for (std::size_t i = 0; i < 12; ++i) {
        const std::string& t = g.functionKeyTexts[i];
        const std::size_t n = std::min(t.size(), kKeyFieldLength);
        record.replace(i * kKeyFieldLength, n, t.data(), n);
    }
    return record;
}

StoreResult SaveFunctionKeys(const Globals& g, const std::string& keyPath) {
    return ReplaceFileContent(keyPath, FunctionKeyRecord(g), "dei tasti funzione");
}

std::string FunctionKeySendText(const Globals& g, int keyCode) {
    if (keyCode < 112 || keyCode > 123) return {};
    return RTrimSpaces(g.functionKeyTexts[static_cast<std::size_t>(keyCode - 112)]);
}

}  // namespace zuduze
