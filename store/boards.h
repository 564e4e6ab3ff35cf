// The board directory zuduze.boards: one board per line (name, host, port,
// profile, telnet, emulation) under a comment line that says so. Read
// leniently: a line that cannot be taken is reported by its number, skipped
// and kept as it stood, so a save never loses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/emulation.h"
#include "store/store_io.h"

namespace zuduze {

// How a board is reached and spoken to.
enum class BoardProfile {
    Page,     // the address page on host:port, then the board it names
    Board,    // the board itself on host:port: handshake, keep-alive, switch requests
    Service,  // a character-at-a-time service: each key at once, the service echoes
};

struct BoardEntry {
    std::string name;
    std::string host;
    int32_t port = 4736;
    BoardProfile profile = BoardProfile::Board;
    bool telnet = false;
    Emulation emulation = Emulation::Prestel;
    bool operator==(const BoardEntry&) const = default;
};

struct BoardDirectory {
    std::vector<BoardEntry> entries;
    // Comments and lines that could not be read, in their order, written
    // back unchanged below the heading.
    std::vector<std::string> otherLines;
    // One message per line that could not be read ("riga 3: ...").
    std::vector<std::string> problems;
    // Set when the file could not be read whole: a save would lose its rest.
    bool readOnly = false;
};

inline constexpr std::size_t kMaxBoardName = 60;
inline constexpr std::size_t kMaxBoardHost = 253;
// A directory is a few lines; more is not one.
inline constexpr std::size_t kMaxBoardsFile = 256 * 1024;

// The heading line every written directory starts with.
extern const char* const kBoardsHeading;

// The directory a first run writes: the demo board's two ways in.
BoardDirectory DefaultBoards();

// One line as an entry; false with the reason ("porta mancante") otherwise.
bool ParseBoardLine(const std::string& line, BoardEntry* entry, std::string* reason);
// An entry as its line. Fields are cleaned so that the line reads back.
std::string FormatBoardLine(const BoardEntry& entry);
// A name as it is stored: separators and control bytes become blanks, the
// ends are trimmed.
std::string CleanBoardName(const std::string& name);
// Whether an entry typed in a window can be stored; the reason otherwise.
bool ValidBoardEntry(const BoardEntry& entry, std::string* reason);

// The whole file's text, and back.
BoardDirectory ParseBoards(const std::string& text);
std::string FormatBoards(const BoardDirectory& dir);

// Reads the file; a missing file is written with the defaults first. result
// is not ok (with the message) when the file could not be read or written;
// the directory then holds what could be had (the defaults when nothing).
struct BoardsLoad {
    StoreResult result;
    BoardDirectory dir;
    bool created = false;
};
BoardsLoad LoadBoards(const std::string& path);
StoreResult SaveBoards(const std::string& path, const BoardDirectory& dir);

// The entry of this name (case ignored), or nullptr.
const BoardEntry* FindBoard(const BoardDirectory& dir, const std::string& name);

}  // namespace zuduze
