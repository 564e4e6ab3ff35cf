// Qt keys to virtual-key codes, and typed text to Windows ANSI bytes.
#include "app/keymap.h"

#include <array>

namespace zuduze {

namespace {

// Unicode of the ANSI bytes 0x80..0x9F; 0 where the set has no character.
constexpr std::array<char16_t, 32> kAnsi80 = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88-8F
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98-9F
};

// ANSI byte of one UTF-16 unit, or -1.
int AnsiByte(char16_t u) {
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return u;
    if (u < 0xA0) return -1;  // C1 controls are not characters of the set
    for (size_t i = 0; i < kAnsi80.size(); ++i)
        if (kAnsi80[i] == u) return static_cast<int>(0x80 + i);
    return -1;
}

int KeypadCode(int qtKey) {
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return 96 + (qtKey - Qt::Key_0);
    switch (qtKey) {
        case Qt::Key_Asterisk: return 106;
        case Qt::Key_Plus: return vk::Add;
        case Qt::Key_Minus: return vk::Subtract;
        case Qt::Key_Period:
        case Qt::Key_Comma: return 110;
        case Qt::Key_Slash: return 111;
        default: return -1;  // navigation keys of the keypad: as the main block
    }
}

}  // namespace

int VirtualKeyCode(int qtKey, Qt::KeyboardModifiers mods) {
    if (mods & Qt::KeypadModifier) {
        const int k = KeypadCode(qtKey);
        if (k >= 0) return k;
    }
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return qtKey;  // Qt uses the ASCII capitals
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return qtKey;
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return vk::F1 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
        case Qt::Key_Backspace: return vk::Back;
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return vk::Tab;
        case Qt::Key_Return:
        case Qt::Key_Enter: return vk::Return;
        case Qt::Key_Shift: return vk::Shift;
        case Qt::Key_Control: return vk::Control;
        case Qt::Key_Alt: return vk::Alt;
        case Qt::Key_Pause: return 19;
        case Qt::Key_CapsLock: return 20;
        case Qt::Key_Escape: return vk::Escape;
        case Qt::Key_Space: return 32;
        case Qt::Key_PageUp: return 33;
        case Qt::Key_PageDown: return 34;
        case Qt::Key_End: return 35;
        case Qt::Key_Home: return vk::Home;
        case Qt::Key_Left: return vk::Left;
        case Qt::Key_Up: return vk::Up;
        case Qt::Key_Right: return vk::Right;
        case Qt::Key_Down: return vk::Down;
        case Qt::Key_Print: return 44;
        case Qt::Key_Insert: return 45;
        case Qt::Key_Delete: return 46;
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R: return 91;
        case Qt::Key_Menu: return 93;
        case Qt::Key_NumLock: return 144;
        case Qt::Key_ScrollLock: return 145;
        case Qt::Key_Semicolon:
        case Qt::Key_Colon: return 186;
        case Qt::Key_Plus:
        case Qt::Key_Equal: return 187;
        case Qt::Key_Comma:
        case Qt::Key_Less: return 188;
        case Qt::Key_Minus:
        case Qt::Key_Underscore: return 189;
        case Qt::Key_Period:
        case Qt::Key_Greater: return 190;
        case Qt::Key_Slash:
        case Qt::Key_Question: return vk::Oem2;
        case Qt::Key_QuoteLeft:
        case Qt::Key_AsciiTilde: return 192;
        case Qt::Key_BracketLeft:
        case Qt::Key_BraceLeft: return 219;
        case Qt::Key_Backslash:
        case Qt::Key_Bar: return 220;
        case Qt::Key_BracketRight:
        case Qt::Key_BraceRight: return 221;
        case Qt::Key_Apostrophe:
        case Qt::Key_QuoteDbl: return 222;
        default: return 0;
    }
}

int ShiftState(Qt::KeyboardModifiers mods) {
    return ((mods & Qt::ShiftModifier) ? 1 : 0) | ((mods & Qt::ControlModifier) ? 2 : 0) |
           ((mods & Qt::AltModifier) ? 4 : 0);
}

bool IsLevelShiftKey(int qtKey) {
    return qtKey == Qt::Key_AltGr || qtKey == Qt::Key_Mode_switch;
}

std::string ToAnsi(const QString& text) {
    std::string out;
    out.reserve(static_cast<size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (QChar::isHighSurrogate(u)) {
            ++i;  // a character beyond the 16-bit plane: not in the set
            continue;
        }
        const int b = AnsiByte(u);
        if (b >= 0) out += static_cast<char>(b);
    }
    return out;
}

std::string TypedBytes(int qtKey, Qt::KeyboardModifiers mods, const QString& text) {
    const bool alt = (mods & Qt::AltModifier) != 0;
    const bool ctrl = (mods & Qt::ControlModifier) != 0;
    // Ctrl+Alt is how some systems type the third level of a key (AltGr):
    // only printable characters pass then.
    if (alt && !ctrl) return {};
    if (alt && ctrl) {
        std::string s = ToAnsi(text);
        std::string printable;
        for (char c : s)
            if (static_cast<unsigned char>(c) >= 32 && c != 127) printable += c;
        return printable;
    }
    switch (qtKey) {
        case Qt::Key_Return:
        case Qt::Key_Enter: return "\r";
        case Qt::Key_Backspace: return ctrl ? "\x7f" : "\b";
        case Qt::Key_Escape: return "\x1b";
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return "\t";
        case Qt::Key_Delete: return {};  // a key, not a character
        default: break;
    }
    if (ctrl) {
        // Ctrl+A..Ctrl+Z give 1..26; Ctrl+[ \ ] ^ _ give 27..31.
        if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Underscore) return std::string(1, static_cast<char>(qtKey & 0x1F));
        return {};
    }
    return ToAnsi(text);
}

}  // namespace zuduze
