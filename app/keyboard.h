// The keyboard of the main window: key-down, key-press and key-up handlers,
// the Alt hot keys and the soft keys.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QKeyEvent;
class QObject;

namespace zuduze {

class KeyboardHost;
struct HotKey;

class Keyboard {
public:
    // What the hot keys start besides their own work (windows and the connect button).
    enum class Command {
        Connect,            // Alt+C: the Command2 click
        ConfirmDisconnect,  // Alt+D, Alt+S: Form1
        Exit,               // Alt+E: Form2
        Options,            // Alt+O: Form5
        Memo,               // Alt+M: Form8
        FunctionKeys,       // Alt+K: Form10
        Help,               // Alt+/: Form11 at page 0
        Notice,             // Alt+A: Form11 at page -8
        SendText,           // Alt+T: Form14
        Boards,             // Alt+B: Form15, the directory
    };

    explicit Keyboard(KeyboardHost& host);
    ~Keyboard();

    // Qt key events, translated to virtual-key codes and ANSI bytes; true when taken.
    bool KeyEvent(QKeyEvent* e);

    void KeyDown(int keyCode, int shift);
    void KeyPress(int charCode);
    void KeyUp(int keyCode, int shift);
    // Click of Label2(index).
    void SoftKeyClick(int index);
    void ShowAltState(bool on);
    // Alt+Shift+M: appends the page on the screen to the memo file.
    void CaptureMemo();

    // Where keys go; they default to the connection and the window, tests replace them.
    std::function<void(const std::string&)> sendBuffered;  // typed text: echo, buffer, send on CR
    std::function<bool(const std::string&)> sendAtOnce;    // behind the buffer, at once; false on failure
    std::function<void()> forcedDisconnect;
    std::function<void()> beep;
    std::function<void(Command)> command;

private:
    // Carries out a row of the hot-key table.
    void RunHotKey(const HotKey& row);
    void EmulationKey(int16_t stored);  // by the stored value, 0 Prestel, 1 VT100
    void SizeKey(bool toMaximum);
    void Echo(const std::string& text);
    void RunCommand(Command c);
    void CancelAlt();

    KeyboardHost& host_;
    std::unique_ptr<QObject> deactivateWatch_;
};

}  // namespace zuduze
