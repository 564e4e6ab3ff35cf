// Drivers for the stored files and their notations: the configuration line
// read and saved back, the key file read and repaired, the caret notation of
// the key texts, the memo window's view of the memo file's end, and the
// board directory read, saved and read again.
#include <QString>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unistd.h>

#include "core/state.h"
#include "dialogs/form8.h"
#include "fuzz/drivers.h"
#include "store/boards.h"
#include "store/config.h"
#include "store/function_keys.h"

namespace zuduze::fuzz {

namespace fs = std::filesystem;

namespace {

void RemoveScratchDir();

// One scratch folder per process, in memory where the system offers it;
// removed when the process ends (the name is never destroyed, so the exit
// handler can still use it).
const std::string& ScratchDir() {
    static const std::string& dir = *new std::string([] {
        std::error_code ec;
        fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path(ec);
        fs::path d = base / ("zuduze-fuzz-" + std::to_string(getpid()));
        fs::create_directories(d, ec);
        return d.string();
    }());
    static const bool removed = std::atexit(RemoveScratchDir) == 0;
    (void)removed;
    return dir;
}

void RemoveScratchDir() {
    std::error_code ec;
    fs::remove_all(ScratchDir(), ec);
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool ReadFile(const std::string& path, std::string* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

std::string Bytes(const uint8_t* data, size_t size) { return {reinterpret_cast<const char*>(data), size}; }

struct Settings {
    int16_t frontMode, functionKeysEnabled, soundOn, restoreMode, backgroundIndex, intensityOffset, emulation;
    float fontSize;
    bool operator==(const Settings&) const = default;
};

Settings SettingsOf(const Globals& g) {
    return {g.frontMode,       g.functionKeysEnabled, g.soundOn,   g.restoreMode,
            g.backgroundIndex, g.intensityOffset,     StoredValue(g.emulation), g.fontSize};
}

std::string CheckRanges(const Globals& g) {
    if (g.frontMode < 0 || g.frontMode > 2) return "front mode out of range";
    if (g.soundOn < 0 || g.soundOn > 1) return "sound out of range";
    if (g.functionKeysEnabled < 0 || g.functionKeysEnabled > 1) return "function keys out of range";
    if (g.backgroundIndex != 0 && g.backgroundIndex != 7) return "background out of range";
    if (g.restoreMode < 0 || g.restoreMode > 2) return "restore mode out of range";
    if (g.intensityOffset != 0 && g.intensityOffset != 8) return "intensity out of range";
    if (StoredValue(g.emulation) < 0 || StoredValue(g.emulation) > 1) return "emulation out of range";
    return {};
}

}  // namespace

// The input is the file. Whatever it holds, the settings read are in range,
// and what the exit saves reads back to the same settings without a second
// complaint, after which the exit writes nothing more.
std::string RunConfigFile(const uint8_t* data, size_t size) {
    const std::string path = ScratchDir() + "/cfg";
    const std::string input = Bytes(data, size);
    WriteFile(path, input);
    Globals g;
    ConfigTexts t;
    int complaints = 0;
    const StoreResult r = ReadConfigFile(g, t, path, [&] { ++complaints; });
    if (!r.ok) return "read failed: " + r.message;
    if (complaints > 1) return "more than one complaint";
    if (std::string e = CheckRanges(g); !e.empty()) return e;
    std::error_code ec;
    if (size < 2 && fs::exists(path, ec)) return "short file kept";

    // The window's size is what its layout made of the one read.
    const float windowSize = 8 + static_cast<float>(data[size ? size - 1 : 0] % 64) / 4;
    if (const StoreResult s = SaveConfigFile(g, t, path, windowSize); !s.ok) return "save failed: " + s.message;
    std::string saved;
    if (!ReadFile(path, &saved)) return "saved file missing";

    Globals again;
    ConfigTexts t2;
    complaints = 0;
    if (!ReadConfigFile(again, t2, path, [&] { ++complaints; }).ok) return "second read failed";
    if (complaints != 0) return "saved settings read back as faulty";
    Settings want = SettingsOf(g);
    want.fontSize = again.fontSize;
    if (!(SettingsOf(again) == want)) return "saved settings read back differently";
    std::string line = saved.substr(0, kConfigLineLimit);
    line.resize(std::min(line.find_first_of("\r\n"), line.size()));
    if (saved.size() >= 2 && t2.optionsAtLoad + t2.screenAtLoad != line) return "loaded copy differs from the file";
    if (!SaveConfigFile(again, t2, path, windowSize).ok) return "second save failed";
    std::string savedAgain;
    if (!ReadFile(path, &savedAgain) || savedAgain != saved) return "second save changed the file";
    return {};
}

// The input is the key file (empty: none). After the read the file is one
// record of exactly 1200 bytes holding what was read, and the texts are that
// record in both notations.
std::string RunFunctionKeyFile(const uint8_t* data, size_t size) {
    const std::string path = ScratchDir() + "/keys";
    std::error_code ec;
    fs::remove(path, ec);
    const std::string input = Bytes(data, size);
    if (size > 0) WriteFile(path, input);
    Globals g;
    if (const StoreResult r = ReadFunctionKeys(g, path); !r.ok) return "read failed: " + r.message;
    std::string file;
    if (!ReadFile(path, &file)) return "key file missing after the read";
    std::string want = input.substr(0, kKeyRecordLength);
    want.resize(kKeyRecordLength, ' ');
    if (file != want) return "key file not repaired to the bytes read";
    if (FunctionKeyRecord(g) != file) return "texts differ from the record";
    for (size_t i = 0; i < 12; ++i) {
        const std::string& stored = g.functionKeyTexts[i];
        if (stored.size() > kKeyFieldLength || (!stored.empty() && stored.back() == ' '))
            return "stored text not trimmed";
        if (g.functionKeyTexts[i + 12] != EditableKeyText(stored)) return "editable text differs";
    }
    return {};
}

// The input is an editable text: its stored form is 100 characters the editor
// can show again, and it survives one more trip through the editor. It is
// also a key-file field: unless it holds bytes the editor drops, it comes
// back from its editable form unchanged.
std::string RunCaretNotation(const uint8_t* data, size_t size) {
    const std::string editable = Bytes(data, size);
    const std::string stored = StoredKeyText(editable);
    if (stored.size() != kKeyFieldLength) return "stored text not 100 characters";
    for (char c : stored) {
        const auto u = static_cast<unsigned char>(c);
        if (!((u >= 32 && u <= 127) || u == 13 || u == 27)) return "stored text holds a byte the editor drops";
    }
    if (StoredKeyText(EditableKeyText(stored)) != stored) return "stored text changes through the editor";
    std::string field = editable.substr(0, kKeyFieldLength);
    bool editorSafe = true;
    for (char c : field) {
        const auto u = static_cast<unsigned char>(c);
        editorSafe = editorSafe && ((u >= 32 && u <= 127) || u == 13 || u == 27);
    }
    field.resize(kKeyFieldLength, ' ');
    if (editorSafe && StoredKeyText(EditableKeyText(field)) != field) return "key-file text changes through the editor";
    std::string plain;
    for (char c : editable) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 32 && u <= 127 && c != '^') plain += c;
    }
    // Without carets nothing is resolved: the text is only filtered.
    if (editable.find('^') == std::string::npos) {
        std::string want = plain.substr(0, plain.find_last_not_of(' ') + 1).substr(0, kKeyFieldLength);
        want.resize(kKeyFieldLength, ' ');
        if (stored != want) return "text without carets changed";
    }
    return {};
}

namespace {

// Every CR reaches the view with an LF after it; the text ends at a zero byte.
std::string ExpectedView(const std::string& tail) {
    std::string out;
    for (size_t i = 0; i < tail.size() && tail[i] != '\0'; ++i) {
        out += tail[i];
        if (tail[i] == '\r' && (i + 1 >= tail.size() || tail[i + 1] != '\n')) out += '\n';
    }
    return out;
}

}  // namespace

// First byte: the window and block the loader reads (small, so that short
// inputs reach the cut), or the program's own when zero; the rest is the
// tail of the file as read, a full window meaning the file was longer. The
// view is the end of the whole text, cut only at a line end (it may keep
// more than the window when no line end came where the cut was due), and
// the text box gives back its bytes.
std::string RunMemoView(const uint8_t* data, size_t size) {
    if (size < 1) return {};
    const size_t block = data[0] == 0 ? kMemoBlock : 1 + (data[0] & 15) * 8;
    const size_t window = data[0] == 0 ? kMemoWindow : block * (1 + (data[0] >> 4));
    const std::string tail = Bytes(data + 1, std::min(size - 1, window));
    const bool startCut = tail.size() == window;
    const MemoView v = BuildMemoView(tail, startCut, window, block);
    const std::string whole = ExpectedView(tail);
    if (v.zeroInside != (tail.find('\0') != std::string::npos)) return "zero byte not reported";
    if (v.text.size() > whole.size() || whole.compare(whole.size() - v.text.size(), v.text.size(), v.text) != 0)
        return "view is not the end of the text";
    if (v.text.size() < whole.size()) {
        if (!v.cut) return "text dropped without a cut";
        if (whole[whole.size() - v.text.size() - 1] != '\n') return "cut inside a line";
    }
    if (startCut && !v.cut) return "a full window not reported as cut";
    if (BoxToMemo(MemoToBox(v.text)) != v.text) return "text box changes the memo";
    return {};
}

// Any text as a directory: each entry must be one a window could store and
// read back from its own line, and saving then reading again must give the
// same entries and keep every other line.
std::string RunBoardsFile(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const BoardDirectory d = ParseBoards(text);
    const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    if (d.entries.size() + d.otherLines.size() > lines) return "more lines read than there are";
    if (d.problems.size() > d.otherLines.size()) return "a reported line was not kept";
    for (const BoardEntry& e : d.entries) {
        std::string reason;
        if (!ValidBoardEntry(e, &reason)) return "an entry read that cannot be stored: " + reason;
        BoardEntry back;
        if (!ParseBoardLine(FormatBoardLine(e), &back, &reason) || !(back == e)) return "an entry does not read back";
    }
    const BoardDirectory again = ParseBoards(FormatBoards(d));
    if (!(again.entries == d.entries)) return "entries changed by a save";
    if (again.otherLines != d.otherLines) return "other lines changed by a save";
    return {};
}

}  // namespace zuduze::fuzz
