// Pages of the demo board and their two forms: Prestel (40 columns, serial
// attributes) and ANSI (80 columns, VT100 escape sequences).
#pragma once

#include <map>
#include <string>
#include <vector>

namespace board {

enum class Emulation { Prestel, Ansi };

enum Colour { Black, Red, Green, Yellow, Blue, Magenta, Cyan, White };

// One line of a page. Title and Double take two screen rows.
struct Line {
    enum class Kind { Blank, Title, Bar, Text, Double, Raw };
    Kind kind = Kind::Blank;
    Colour fg = White;
    Colour bg = Black;
    std::string text;
    std::string prestel;  // Raw: the row as sent in each emulation
    std::string ansi;
};

// Menu entries that are not pages.
inline constexpr const char* kActionPrivateMessage = "!messaggio";

struct Page {
    std::string id;
    std::string parent;                          // "" for the index
    std::vector<std::vector<Line>> frames;       // one or more screens, Seg./Prec. move between them
    std::map<std::string, std::string> menu;     // typed choice -> page id or action
};

// The page with this number, or nullptr.
const Page* FindPage(const std::string& id);
// Every page number, index first.
std::vector<std::string> PageIds();

// Problems with the page tree (rows that do not fit, dangling links); empty
// when every page fits its screen in both forms.
std::vector<std::string> CheckPages();

// A whole screen: Prestel starts with FF CR, ANSI with DC4 ESC "[2J"; the
// cursor ends after the prompt on the bottom row.
std::string RenderPage(const Page& page, int frame, Emulation e);
// A short notice on row 23 and the prompt redrawn on row 24.
std::string RenderStatus(const std::string& text, Emulation e);
// A private message on the bottom row, in the form a client recognises.
std::string RenderPrivateMessage(Emulation e);

}  // namespace board
