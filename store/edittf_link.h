// edit.tf links (and the zxnet editor's, which add a metadata field): the
// page is in the URL's hash, "#<nybble>:<data>[:<metadata>]", data being
// base64url of the 25 x 40 cells at 7 bits each, most significant bit first.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "store/teletext_page.h"

namespace zuduze {

// Data characters of a 25-row page (7000 bits); a 24-row hash has 1120.
inline constexpr size_t kEdittfHashChars = 1167;

// The text (a file's first non-blank line, or a command-line argument) is a
// link or a bare hash: "...#0:...", "#0:..." or "0:...".
bool LooksLikeEdittfLink(std::string_view text);

struct EdittfRead {
    bool ok = true;
    std::string message;  // one line, when not ok
    std::vector<PageCells> pages;
};

// One link or hash per non-blank line; hash rows 0-23 become the 24 screen
// rows (row 24 is dropped). A hash shorter than a page leaves the rest blank;
// the nybble and the metadata field are not read.
EdittfRead ReadEdittfLinks(std::string_view text, size_t maxPages);

// The page as an edit.tf link; screen row r is hash row r, hash row 24 blank.
// The nybble says "black foreground" when the page uses it.
std::string EdittfLink(const PageCells& page);

}  // namespace zuduze
