// Reading and writing edit.tf links.
#include "store/edittf_link.h"

namespace zuduze {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

int SextetOf(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '-') return 62;
    if (c == '_') return 63;
    return -1;
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The hash's data field, or npos-sized view when the text holds no hash.
bool HashData(std::string_view text, std::string_view& data) {
    text = Trimmed(text);
    const size_t sharp = text.rfind('#');
    std::string_view hash = sharp == std::string_view::npos ? text : text.substr(sharp + 1);
    if (hash.size() < 2 || !IsHexDigit(hash[0]) || hash[1] != ':') return false;
    hash.remove_prefix(2);
    const size_t colon = hash.find(':');
    data = colon == std::string_view::npos ? hash : hash.substr(0, colon);
    return true;
}

}  // namespace

bool LooksLikeEdittfLink(std::string_view text) {
    const size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) return false;
    text.remove_prefix(start);
    const size_t lf = text.find('\n');
    std::string_view first = text.substr(0, lf);
    std::string_view data;
    if (!HashData(first, data) || data.empty()) return false;
    // Text only: a raw page stream has control bytes.
    for (const char c : first)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\r') return false;
    return SextetOf(data[0]) >= 0;
}

EdittfRead ReadEdittfLinks(std::string_view text, size_t maxPages) {
    EdittfRead r;
    size_t lineNumber = 0;
    auto fail = [&r, &lineNumber](const std::string& why) {
        r.ok = false;
        r.message = "riga " + std::to_string(lineNumber) + ": " + why;
        r.pages.clear();
        return r;
    };
    for (size_t pos = 0; pos < text.size();) {
        const size_t lf = text.find('\n', pos);
        const std::string_view line = text.substr(pos, lf == std::string_view::npos ? std::string_view::npos : lf - pos);
        pos = lf == std::string_view::npos ? text.size() : lf + 1;
        ++lineNumber;
        if (Trimmed(line).empty()) continue;
        std::string_view data;
        if (!HashData(line, data)) return fail("non e' un collegamento edit.tf");
        if (data.size() > kEdittfHashChars)
            return fail("il collegamento edit.tf e' troppo lungo (" + std::to_string(data.size()) +
                        " caratteri, al massimo " + std::to_string(kEdittfHashChars) + ")");
        if (r.pages.size() == maxPages) return fail("piu' di " + std::to_string(maxPages) + " pagine");
        PageCells page;
        uint32_t bits = 0;
        int held = 0;
        size_t cell = 0;
        for (size_t i = 0; i < data.size(); ++i) {
            const int v = SextetOf(data[i]);
            if (v < 0)
                return fail("il collegamento edit.tf non e' base64 (carattere " + std::to_string(i + 1) + ")");
            bits = (bits << 6) | static_cast<uint32_t>(v);
            held += 6;
            if (held >= 7) {
                held -= 7;
                const auto code = static_cast<uint8_t>((bits >> held) & 0x7F);
                // Row 24 of the hash has no screen row.
                if (cell < 24 * 40) page.rows[cell / 40][cell % 40] = code;
                ++cell;
            }
            bits &= (1u << held) - 1;
        }
        r.pages.push_back(page);
    }
    if (r.pages.empty()) {
        lineNumber = 1;
        return fail("nessun collegamento edit.tf");
    }
    return r;
}

std::string EdittfLink(const PageCells& page) {
    std::string data;
    data.reserve(kEdittfHashChars);
    uint32_t bits = 0;
    int held = 0;
    for (size_t cell = 0; cell < 25 * 40; ++cell) {
        const uint8_t code = cell < 24 * 40 ? page.rows[cell / 40][cell % 40] : 0x20;
        bits = (bits << 7) | (code & 0x7Fu);
        held += 7;
        while (held >= 6) {
            held -= 6;
            data += kAlphabet[(bits >> held) & 0x3F];
        }
        bits &= (1u << held) - 1;
    }
    if (held > 0) data += kAlphabet[(bits << (6 - held)) & 0x3F];
    return std::string("https://edit.tf/#") + (UsesBlackForeground(page) ? "8" : "0") + ":" + data;
}

}  // namespace zuduze
