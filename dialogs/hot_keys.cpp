// The hot keys in one table; a new one is a new row.
#include "dialogs/hot_keys.h"

#include <array>

#include "core/virtual_keys.h"

namespace zuduze {

namespace {

using enum HotAction;
using mods::kAlt;
using mods::kAltAny;
using mods::kShift;

// In the order of the help page; the keys it leaves out come last.
constexpr std::array<HotKey, 27> kHotKeys = {{
    {'1', kAltAny, Prestel, "ALT 1  prestel", 1, 1},
    {'2', kAltAny, Vt100, "ALT 2  VT100", 1, 1},
    {vk::Add, kAltAny, LargestSize, "ALT +  (tastierino) massime dimensioni", 1, 2},
    {vk::Subtract, kAltAny, SmallestSize, "ALT -  (tastierino) minime dimensioni", 1, 2},
    {'P', kAltAny, FrontMode, "ALT P  attiva/disattiva passaggio automatico primo piano", 1, 3},
    {'V', kAltAny, Sound, "ALT V  attiva/disattiva suono", 1, 3},
    {'K', kAltAny, FunctionKeys, "ALT K  tasti funzione", 2, 1},
    {'T', kAltAny, SendText, "ALT T  invia un testo in cpe/aree", 2, 1},
    {'M', kAltAny, Memo, "ALT M  visualizza dati memorizzati", 2, 1},
    {'M', kAlt | kShift, CaptureMemo, "ALT SHIFT M  memorizza lo schermo", 2, 1},
    {'R', kAltAny, Reveal, "ALT R  mostra/nasconde testo nascosto (Prestel e VT100)", 2, 2},
    {'F', kAlt | kShift, SavePicture, "ALT SHIFT F  salva la pagina come immagine", 2, 2},
    {'G', kAltAny, Record, "ALT G  attiva/disattiva registrazione", 2, 2},
    // F11 alone: Shift+F11 still sends the text of the key.
    {vk::F11, 0, FullScreen, "F11 o ALT INVIO  schermo intero", 2, 3},
    {vk::PageUp, kShift, ScrollBack, "SHIFT PAG SU/GIU'  storico VT100 (anche la rotella)", 2, 3},
    {vk::Home, kAltAny, DebugWindow},
    {vk::Oem2, kAltAny, Help},
    {'A', kAltAny, Notice},
    {'C', kAltAny, Connect},
    {'D', kAltAny, Disconnect},
    {'S', kAltAny, Stop},
    {'E', kAltAny, Exit},
    {'I', kAltAny, Minimise},
    {'O', kAltAny, Options},
    {vk::Return, kAltAny, FullScreen},
    {vk::PageDown, kShift, ScrollForward},
    // Beyond the first help set: the directory has help pages of its own.
    {'B', kAltAny, Boards},
}};

std::string KeyName(int key) {
    switch (key) {
        case vk::Home: return "Home";
        case vk::Oem2: return "/";
        case vk::Add: return "keypad +";
        case vk::Subtract: return "keypad -";
        case vk::Return: return "Enter";
        case vk::PageUp: return "PgUp";
        case vk::PageDown: return "PgDn";
        default: break;
    }
    if (key >= vk::F1 && key <= vk::F12) return "F" + std::to_string(key - vk::F1 + 1);
    return std::string(1, static_cast<char>(key));
}

}  // namespace

std::span<const HotKey> HotKeys() { return kHotKeys; }

const HotKey* FindHotKey(std::span<const HotKey> table, int key, int shift, bool altArmed) {
    // An Alt row needs the armed Alt, a row without Alt needs it not armed.
    auto altRow = [](const HotKey& row) { return row.modifiers == kAltAny || (row.modifiers & kAlt) != 0; };
    for (const HotKey& row : table)
        if (row.key == key && row.modifiers == shift && altRow(row) == altArmed) return &row;
    if (!altArmed) return nullptr;
    for (const HotKey& row : table)
        if (row.key == key && row.modifiers == kAltAny) return &row;
    return nullptr;
}

std::string HotKeyName(const HotKey& row) {
    std::string name;
    const int m = row.modifiers == kAltAny ? kAlt : row.modifiers;
    if (m & mods::kCtrl) name += "Ctrl+";
    if (m & kAlt) name += "Alt+";
    if (m & kShift) name += "Shift+";
    return name + KeyName(row.key);
}

std::vector<std::string> HotKeyHelpPages(std::span<const HotKey> table) {
    std::vector<std::string> pages;
    for (int page = 1;; ++page) {
        std::string text = page == 1 ? "TASTI RAPIDI\r\r" : "";
        int group = 0;
        bool any = false;
        for (const HotKey& row : table) {
            if (!row.help || row.helpPage != page) continue;
            if (any && row.helpGroup != group) text += '\r';
            text += row.help;
            text += '\r';
            group = row.helpGroup;
            any = true;
        }
        if (!any) return pages;
        pages.push_back(text);
    }
}

}  // namespace zuduze
