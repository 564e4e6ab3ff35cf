// The page as text: what each cell of either emulation shows, as Unicode with
// its colours, and the copied forms of it (UTF-8 plain text and HTML).
#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "screen/selection.h"

namespace zuduze {

struct Globals;
class Decoder;

struct PageCell {
    char32_t ch = U' ';
    int8_t fg = 7, bg = 0;  // palette indexes
    bool underline = false;
};

struct PageGrid {
    int columns = 0, rows = 0;
    int8_t background = 0, foreground = 7;  // the screen's own colours
    std::vector<PageCell> cells;  // row by row
    const PageCell& At(int col, int row) const { return cells[static_cast<size_t>(row) * columns + col]; }
    PageCell& At(int col, int row) { return cells[static_cast<size_t>(row) * columns + col]; }
};

// The page of a decoder as shown: text as the font draws it, mosaics as
// sextants, attribute cells blank (a held mosaic shows its mosaic), concealed
// text only while revealed, the lower row of a double-height pair blank; VT100
// text as text, its invisible cells blank.
PageGrid ReadPage(const Decoder& d, const Globals& g);

// The spans as UTF-8 text: trailing blanks of each row dropped, a line break
// after every span that asks for one.
std::string PlainText(const PageGrid& page, const std::vector<CellSpan>& spans);
// The same in a <pre> with a span per run of equal colours, for mail and documents.
QString HtmlText(const PageGrid& page, const std::vector<CellSpan>& spans);
// The whole page, row by row, as the screen readers get it.
QString PageString(const PageGrid& page);

}  // namespace zuduze
