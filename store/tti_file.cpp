// Reading and writing .tti page files.
#include "store/tti_file.h"

#include <algorithm>
#include <array>

namespace zuduze {

namespace {

constexpr std::array<std::string_view, 11> kCommands = {"DE", "PN", "SC", "PS", "CT", "OL",
                                                        "FL", "RE", "CY", "DS", "SP"};

bool IsCommandLine(std::string_view line) {
    return line.size() >= 3 && line[0] >= 'A' && line[0] <= 'Z' && line[1] >= 'A' && line[1] <= 'Z' &&
           line[2] == ',';
}

std::string_view WithoutBom(std::string_view s) {
    return s.starts_with("\xEF\xBB\xBF") ? s.substr(3) : s;
}

// "OL,<row>,<text>": the row number, or -1 when there is none.
int OlRow(std::string_view line, std::string_view& text) {
    size_t i = 3;
    int row = 0;
    const size_t digits = i;
    while (i < line.size() && i < digits + 3 && line[i] >= '0' && line[i] <= '9') row = row * 10 + (line[i++] - '0');
    if (i == digits || i >= line.size() || line[i] != ',') return -1;
    text = line.substr(i + 1);
    return row;
}

PageRow RowCells(std::string_view text) {
    PageRow cells;
    cells.fill(0x20);
    size_t n = 0;
    for (size_t i = 0; i < text.size() && n < cells.size(); ++i) {
        const auto b = static_cast<uint8_t>(text[i]);
        if (b == 0x1B && i + 1 < text.size()) {
            cells[n++] = static_cast<uint8_t>((static_cast<uint8_t>(text[++i]) - 0x40) & 0x7F);
        } else {
            cells[n++] = b & 0x7F;
        }
    }
    return cells;
}

}  // namespace

bool LooksLikeTti(std::string_view file) {
    file = WithoutBom(file);
    if (!IsCommandLine(file)) return false;
    return std::find(kCommands.begin(), kCommands.end(), file.substr(0, 2)) != kCommands.end();
}

TtiRead ReadTti(std::string_view file, size_t maxPages) {
    TtiRead r;
    file = WithoutBom(file);
    bool pageHasLines = false;  // a PN or an OL since the page began
    size_t lineNumber = 0;
    for (size_t pos = 0; pos < file.size();) {
        const size_t lf = file.find('\n', pos);
        std::string_view line = file.substr(pos, lf == std::string_view::npos ? std::string_view::npos : lf - pos);
        pos = lf == std::string_view::npos ? file.size() : lf + 1;
        ++lineNumber;
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.empty()) continue;
        if (!IsCommandLine(line)) {
            r.ok = false;
            r.message = "riga " + std::to_string(lineNumber) + ": non e' una riga di un file .tti";
            r.pages.clear();
            return r;
        }
        const std::string_view command = line.substr(0, 2);
        if (command == "PN") {
            if (pageHasLines || r.pages.empty()) r.pages.emplace_back();
            pageHasLines = true;
        } else if (command == "OL") {
            std::string_view text;
            const int row = OlRow(line, text);
            if (r.pages.empty()) r.pages.emplace_back();
            pageHasLines = true;
            if (row >= 1 && row <= 24) r.pages.back().rows[static_cast<size_t>(row - 1)] = RowCells(text);
        }
        if (r.pages.size() > maxPages) {
            r.ok = false;
            r.message = "piu' di " + std::to_string(maxPages) + " pagine";
            r.pages.clear();
            return r;
        }
    }
    if (r.pages.empty()) r.pages.emplace_back();  // a file of descriptions only: one blank page
    return r;
}

std::string WriteTti(const PageCells& page, const std::string& description) {
    std::string out = "DE," + description + "\r\nPN,10000\r\nSC,0000\r\nPS,8000\r\n";
    for (size_t r = 0; r < page.rows.size(); ++r) {
        const PageRow& row = page.rows[r];
        size_t end = row.size();
        while (end > 0 && row[end - 1] == 0x20) --end;
        if (end == 0) continue;
        out += "OL," + std::to_string(r + 1) + ",";
        for (size_t c = 0; c < end; ++c) {
            if (row[c] < 0x20) {
                out += '\x1b';
                out += static_cast<char>(row[c] + 0x40);
            } else {
                out += static_cast<char>(row[c]);
            }
        }
        out += "\r\n";
    }
    return out;
}

}  // namespace zuduze
