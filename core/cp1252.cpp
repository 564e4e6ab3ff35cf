// Windows-1252 to and from UTF-16.
#include "core/cp1252.h"

#include <array>

namespace zuduze {

namespace {

// Unicode of the bytes 0x80..0x9F; the unassigned five map to themselves.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

}  // namespace

char16_t Cp1252ToUnicode(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : static_cast<char16_t>(byte);
}

int UnicodeToCp1252(char16_t unit) {
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return unit;
    for (size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == unit) return static_cast<int>(0x80 + i);
    return -1;
}

QString FromCp1252(std::string_view bytes) {
    QString s(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* out = s.data();
    for (char c : bytes) *out++ = QChar(Cp1252ToUnicode(static_cast<unsigned char>(c)));
    return s;
}

std::string ToCp1252(const QString& text, char missing) {
    std::string out;
    out.reserve(static_cast<size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) ++i;
        const int b = UnicodeToCp1252(u);
        if (b >= 0)
            out += static_cast<char>(b);
        else if (missing != 0)
            out += missing;
    }
    return out;
}

}  // namespace zuduze
