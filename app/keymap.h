// Translation of Qt key events into what the key handlers work with: Windows
// virtual-key codes, the shift bit set, and typed text as Windows ANSI bytes.
#pragma once

#include <QString>
#include <Qt>
#include <string>

namespace zuduze {

namespace vk {
inline constexpr int Back = 8, Tab = 9, Return = 13, Shift = 16, Control = 17, Alt = 18, Escape = 27;
inline constexpr int PageUp = 33, PageDown = 34, Home = 36, Left = 37, Up = 38, Right = 39, Down = 40;
inline constexpr int F1 = 112, F4 = 115, F12 = 123;
inline constexpr int Add = 107, Subtract = 109, Oem2 = 191;
}  // namespace vk

// Virtual-key code of a Qt key; 0 for a key without one. Keypad keys count as
// keypad keys only when the event carries the keypad modifier.
int VirtualKeyCode(int qtKey, Qt::KeyboardModifiers mods);

// 1 Shift, 2 Ctrl, 4 Alt.
int ShiftState(Qt::KeyboardModifiers mods);

// Keys that only select another character level (AltGr and the like): they
// neither arm nor cancel a hot key.
bool IsLevelShiftKey(int qtKey);

// The characters one key press types, as ANSI bytes: Enter CR, Backspace 8,
// Escape 27, Tab 9, Ctrl+letter its control code. Alt combinations type
// nothing (they are hot keys); characters without an ANSI byte are dropped.
std::string TypedBytes(int qtKey, Qt::KeyboardModifiers mods, const QString& text);

// A text in the Windows ANSI set; characters it lacks are dropped.
std::string ToAnsi(const QString& text);

}  // namespace zuduze
