// Keyboard (placeholder until the keyboard lands).
#include "app/keyboard.h"

#include "app/inet.h"

namespace zuduze {

Keyboard::Keyboard(TTY& w) : w_(w) {}
bool Keyboard::KeyEvent(QKeyEvent*) { return false; }
void Keyboard::KeyDown(int, int) {}
void Keyboard::KeyPress(int) {}
void Keyboard::KeyUp(int, int) {}
void Keyboard::SoftKeyClick(int) {}
void Keyboard::ShowAltState(bool) {}

}  // namespace zuduze
