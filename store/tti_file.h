// .tti page files (the teletext editors' and inserters' text format): lines of
// a two-letter command, a comma and its fields. Only the OL rows make the
// page; PN starts the next page (subpages follow in file order); the other
// commands (DE, SC, PS, CT, CY, FL, RE, ...) are read past.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "store/teletext_page.h"

namespace zuduze {

// The first line is one of the format's commands.
bool LooksLikeTti(std::string_view file);

struct TtiRead {
    bool ok = true;
    std::string message;  // one line, when not ok
    std::vector<PageCells> pages;
};

// Rows 1-24 of each page become the 24 screen rows; row 0 (the broadcast
// header) and the packets above 24 are not drawn, nor is a row number past
// them. An OL row takes its control codes as ESC + (code + 0x40), as raw
// bytes or with the high bit set; past 40 cells the row is cut.
TtiRead ReadTti(std::string_view file, size_t maxPages);

// One page, 7-bit form with ESC, CR LF line ends; row r of the screen is OL r + 1.
std::string WriteTti(const PageCells& page, const std::string& description);

}  // namespace zuduze
