// The one table between the program's byte texts (Windows-1252) and the
// QString of the user interface.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace zuduze {

// Unicode of one byte. The five bytes the set leaves unassigned (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) stand for themselves, so every byte comes back unchanged.
char16_t Cp1252ToUnicode(unsigned char byte);
// Byte of one UTF-16 unit, or -1 when the set has no such character.
int UnicodeToCp1252(char16_t unit);

QString FromCp1252(std::string_view bytes);
// A text as bytes; a character the set lacks becomes `missing`, or is
// dropped when `missing` is 0. A character beyond 16 bits counts once.
std::string ToCp1252(const QString& text, char missing = 0);

}  // namespace zuduze
