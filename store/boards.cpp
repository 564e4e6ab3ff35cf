// Reading and writing the board directory.
#include "store/boards.h"

#include <algorithm>
#include <cctype>

namespace zuduze {

const char* const kBoardsHeading =
    "# Rubrica ZUDUZE: una board per riga, campi separati da ';': nome; host; porta; "
    "profilo (page, board, service); telnet (yes, no); emulazione (prestel, vt100)";

namespace {

const char* const kWhat = "della rubrica";

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> out;
    size_t from = 0;
    for (;;) {
        const size_t semi = line.find(';', from);
        out.push_back(Trim(line.substr(from, semi == std::string::npos ? std::string::npos : semi - from)));
        if (semi == std::string::npos) return out;
        from = semi + 1;
    }
}

const char* ProfileWord(BoardProfile p) {
    switch (p) {
        case BoardProfile::Page: return "page";
        case BoardProfile::Board: return "board";
        case BoardProfile::Service: return "service";
    }
    return "board";
}

bool HostUsable(const std::string& host) {
    return std::all_of(host.begin(), host.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u > ' ' && u < 0x7f && c != ';';
    });
}

}  // namespace

// A name is shown in a list and stored between separators.
std::string CleanBoardName(const std::string& name) {
    std::string s;
    for (char c : name) s += (c == ';' || static_cast<unsigned char>(c) < ' ') ? ' ' : c;
    return Trim(s);
}

bool ValidBoardEntry(const BoardEntry& e, std::string* reason) {
    const std::string name = CleanBoardName(e.name);
    if (name.empty()) return *reason = "nome mancante", false;
    // Its line would read back as a comment.
    if (name[0] == '#') return *reason = "il nome non puo' cominciare con #", false;
    if (name.size() > kMaxBoardName)
        return *reason = "nome troppo lungo (al massimo " + std::to_string(kMaxBoardName) + " caratteri)", false;
    if (e.host.empty()) return *reason = "host mancante", false;
    if (e.host.size() > kMaxBoardHost || !HostUsable(e.host)) return *reason = "host non valido", false;
    if (e.port < 1 || e.port > 65535) return *reason = "porta fuori da 1-65535", false;
    return true;
}

bool ParseBoardLine(const std::string& line, BoardEntry* entry, std::string* reason) {
    const std::vector<std::string> f = Fields(line);
    if (f.size() < 3 || f[2].empty()) return *reason = f.size() < 2 || f[1].empty() ? "host mancante" : "porta mancante", false;
    if (f.size() < 6) return *reason = "campi mancanti (ne servono 6)", false;
    if (f.size() > 6) return *reason = "troppi campi (ne servono 6)", false;
    BoardEntry e;
    e.name = CleanBoardName(f[0]);
    e.host = f[1];
    const std::string& port = f[2];
    if (port.size() > 5 || !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return *reason = "porta non valida: " + port.substr(0, 10), false;
    e.port = static_cast<int32_t>(std::stol(port));
    const std::string profile = Lower(f[3]);
    if (profile == "page") e.profile = BoardProfile::Page;
    else if (profile == "board") e.profile = BoardProfile::Board;
    else if (profile == "service") e.profile = BoardProfile::Service;
    else return *reason = "profilo sconosciuto: " + f[3].substr(0, 20), false;
    const std::string telnet = Lower(f[4]);
    if (telnet == "yes" || telnet == "si") e.telnet = true;
    else if (telnet == "no") e.telnet = false;
    else return *reason = "telnet vuole yes o no", false;
    const std::string emulation = Lower(f[5]);
    if (emulation == "prestel") e.emulation = Emulation::Prestel;
    else if (emulation == "vt100") e.emulation = Emulation::Vt100;
    else return *reason = "emulazione sconosciuta: " + f[5].substr(0, 20), false;
    if (!ValidBoardEntry(e, reason)) return false;
    *entry = e;
    return true;
}

std::string FormatBoardLine(const BoardEntry& e) {
    return CleanBoardName(e.name) + "; " + e.host + "; " + std::to_string(e.port) + "; " + ProfileWord(e.profile) + "; " +
           (e.telnet ? "yes" : "no") + "; " + (e.emulation == Emulation::Vt100 ? "vt100" : "prestel");
}

BoardDirectory DefaultBoards() {
    BoardDirectory d;
    d.entries.push_back({"Board dimostrativa (pagina indirizzo)", "127.0.0.1", 8080, BoardProfile::Page, false, Emulation::Prestel});
    d.entries.push_back({"Board dimostrativa (diretta)", "127.0.0.1", 4736, BoardProfile::Board, false, Emulation::Prestel});
    return d;
}

BoardDirectory ParseBoards(const std::string& text) {
    BoardDirectory d;
    size_t from = 0;
    for (int number = 1; from < text.size(); ++number) {
        size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(from, end - from);
        from = end + 1;
        // Every CR at the end goes: a kept line must read back the same after a save.
        while (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string t = Trim(line);
        if (t.empty()) continue;
        if (t[0] == '#') {
            if (t != kBoardsHeading) d.otherLines.push_back(line);
            continue;
        }
        BoardEntry e;
        std::string reason;
        if (ParseBoardLine(line, &e, &reason)) {
            d.entries.push_back(std::move(e));
        } else {
            d.problems.push_back("riga " + std::to_string(number) + ": " + reason);
            d.otherLines.push_back(line);
        }
    }
    return d;
}

std::string FormatBoards(const BoardDirectory& d) {
    std::string s = std::string(kBoardsHeading) + "\n";
    for (const std::string& l : d.otherLines) s += l + "\n";
    for (const BoardEntry& e : d.entries) s += FormatBoardLine(e) + "\n";
    return s;
}

BoardsLoad LoadBoards(const std::string& path) {
    BoardsLoad out;
    const StoreRead r = ReadStoreFile(path, kMaxBoardsFile, kWhat);
    if (!r.result.ok) {
        out.result = r.result;
        out.dir = DefaultBoards();
        out.dir.readOnly = true;
        return out;
    }
    if (r.missing) {
        out.dir = DefaultBoards();
        out.result = SaveBoards(path, out.dir);
        out.created = out.result.ok;
        return out;
    }
    out.dir = ParseBoards(r.bytes);
    if (r.size > r.bytes.size()) {
        out.dir.readOnly = true;
        out.result = {false, "Il file " + std::string(kWhat) + " " + path + " supera " +
                                 std::to_string(kMaxBoardsFile / 1024) + " KB: letto solo l'inizio, non verra' riscritto"};
    }
    return out;
}

StoreResult SaveBoards(const std::string& path, const BoardDirectory& dir) {
    if (dir.readOnly)
        return {false, "Il file " + std::string(kWhat) + " " + path + " non e' stato letto per intero: non viene riscritto"};
    return ReplaceFileContent(path, FormatBoards(dir), kWhat);
}

const BoardEntry* FindBoard(const BoardDirectory& dir, const std::string& name) {
    const std::string want = Lower(Trim(name));
    for (const BoardEntry& e : dir.entries)
        if (Lower(e.name) == want) return &e;
    return nullptr;
}

}  // namespace zuduze
