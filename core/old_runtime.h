// Helpers with the number-formatting rules of the old runtime the program
// was first written for; trace lines and stored texts depend on them.
#pragma once

#include <string>

namespace zuduze {

// Str() of the old runtime: decimal text with a leading blank when not negative.
std::string Str(long n);

// Decimal text of a single-precision number, no leading blank: 12, 13.8, 9.75.
std::string SingleText(float v);

// Val() of the old runtime: leading decimal number of a text, 0 when none.
double Val(const std::string& s);

}  // namespace zuduze
