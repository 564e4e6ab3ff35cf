// Number formatting helpers with the old runtime's rules.
#include "core/old_runtime.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zuduze {

std::string Str(long n) {
    std::string s = std::to_string(n);
    return n < 0 ? s : " " + s;
}

std::string SingleText(float v) {
    // Seven significant digits is what a single carries; %g drops trailing zeros.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(v));
    return buf;
}

double Val(const std::string& s) {
    // Blanks are skipped anywhere, as the old runtime did; stop at the first other non-number.
    std::string num;
    bool seenDigit = false, seenPoint = false, seenSign = false;
    for (char c : s) {
        if (c == ' ' || c == '\t') continue;
        if (std::isdigit(static_cast<unsigned char>(c))) {
            num += c;
            seenDigit = true;
        } else if (c == '.' && !seenPoint) {
            num += c;
            seenPoint = true;
        } else if ((c == '-' || c == '+') && !seenSign && !seenDigit && !seenPoint) {
            num += c;
            seenSign = true;
        } else {
            break;
        }
    }
    if (!seenDigit) return 0;
    double v = std::strtod(num.c_str(), nullptr);
    return std::isfinite(v) ? v : 0;
}

}  // namespace zuduze
