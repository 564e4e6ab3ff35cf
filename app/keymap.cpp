// Qt keys to virtual-key codes, and typed text to Windows ANSI bytes.
#include "app/keymap.h"

#include <array>

#include "core/cp1252.h"

namespace zuduze {

namespace {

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

std::string ToAnsi(const QString& text) { return ToCp1252(text); }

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
