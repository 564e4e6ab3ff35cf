// The built-in help texts of Form11, by page set, and the contact address
// shown on the about page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zuduze {

// Where requests and suggestions go; SetContactAddress replaces it (for
// example from a build or site setting) before the about page is opened.
inline constexpr const char* kDefaultContactAddress = "info@zuduze.example";
void SetContactAddress(const std::string& address);
const std::string& ContactAddress();

// One page set: title, whether the text is centred, and one to three pages
// (Windows-ANSI bytes, lines ended by CR).
struct HelpSet {
    std::string title;
    bool centred = false;
    std::vector<std::string> pages;
};

HelpSet HelpPages(int16_t helpPage);

}  // namespace zuduze
