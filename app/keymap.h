// Translation of Qt key events into what the key handlers work with: Windows
// virtual-key codes, the shift bit set, and typed text as Windows ANSI bytes.
#pragma once

#include <QString>
#include <Qt>
#include <string>

#include "core/virtual_keys.h"

namespace zuduze {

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
