// The keyboard of the main window: key-down, key-press and key-up handlers,
// the Alt hot keys and the soft keys.
#pragma once

class QKeyEvent;

namespace zuduze {

class TTY;

class Keyboard {
public:
    explicit Keyboard(TTY& w);

    // Qt key events, translated to virtual-key codes and ANSI bytes; true when taken.
    bool KeyEvent(QKeyEvent* e);

    void KeyDown(int keyCode, int shift);
    void KeyPress(int charCode);
    void KeyUp(int keyCode, int shift);
    // Click of Label2(index).
    void SoftKeyClick(int index);
    void ShowAltState(bool on);

private:
    TTY& w_;
};

}  // namespace zuduze
