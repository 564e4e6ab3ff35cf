// Key handlers of the main window: typed text and cursor keys go to the board
// through the buffered send, Alt arms one hot key, the soft keys send at once.
#include "app/keyboard.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <array>

#include "core/cp1252.h"
#include "app/inet.h"
#include "app/keymap.h"
#include "screen/canvas.h"
#include "store/function_keys.h"
#include "store/memo.h"
#include "core/old_runtime.h"

namespace zuduze {

namespace {

constexpr QRgb kBarPressed = 0x808080;
constexpr QRgb kBarNormal = 0xC0C0C0;

// Losing the activation (Alt+Tab, a click elsewhere) loses the Alt key-up
// too; the armed Alt is dropped so that the next key typed is not a command.
class DeactivateWatch : public QObject {
public:
    explicit DeactivateWatch(std::function<void()> onDeactivate) : onDeactivate_(std::move(onDeactivate)) {}
    bool eventFilter(QObject* obj, QEvent* ev) override {
        if (ev->type() == QEvent::WindowDeactivate) onDeactivate_();
        return QObject::eventFilter(obj, ev);
    }

private:
    std::function<void()> onDeactivate_;
};

// Label captions with their access key, as plain text: "&Conn" and "<u>C</u>onn" are both "Conn".
QString PlainCaption(QString s) {
    s.remove(QStringLiteral("<u>"));
    s.remove(QStringLiteral("</u>"));
    s.remove(QLatin1Char('&'));
    return s;
}

}  // namespace

Keyboard::Keyboard(TTY& w) : w_(w) {
    sendBuffered = [this](const std::string& s) { w_.conn.SendBuffered(s); };
    sendAtOnce = [this](const std::string& s) { return w_.conn.SendAtOnce(s, true); };
    forcedDisconnect = [this] { w_.conn.ForcedDisconnect(); };
    beep = [this] { w_.Beep(); };
    command = [this](Command c) { RunCommand(c); };
    deactivateWatch_ = std::make_unique<DeactivateWatch>([this] { CancelAlt(); });
    w_.installEventFilter(deactivateWatch_.get());
}

Keyboard::~Keyboard() = default;

void Keyboard::RunCommand(Command c) {
    switch (c) {
        case Command::Connect: w_.conn.Command2Click(); break;
        // The Command2 click asks through Form1 whenever a connection exists or is being made.
        case Command::ConfirmDisconnect:
            if (w_.g.STprg != stprg::kIdle) w_.conn.Command2Click();
            break;
        case Command::Exit: w_.AskExit(); break;
        case Command::Options: w_.OpenOptions(); break;
        case Command::Memo: w_.OpenMemo(); break;
        case Command::FunctionKeys: w_.OpenFunctionKeys(); break;
        case Command::Help: w_.OpenHelp(0); break;
        case Command::Notice: w_.OpenHelp(-8); break;
        case Command::SendText: w_.OpenSendText(); break;
    }
}

bool Keyboard::KeyEvent(QKeyEvent* e) {
    const int key = e->key();
    const Qt::KeyboardModifiers mods = e->modifiers();
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) return false;
    // AltGr only picks a character level; it must not arm the hot keys.
    if (IsLevelShiftKey(key)) return true;
    const int code = VirtualKeyCode(key, mods);
    const int shift = ShiftState(mods);
    if (e->type() == QEvent::KeyRelease) {
        // A repeated key sends release and press pairs while it is still held.
        if (!e->isAutoRepeat()) KeyUp(code, shift);
        return true;
    }
    // An Alt whose release went elsewhere: a key without Alt is typed, not a command.
    if (w_.g.altHeld == 1 && code != vk::Alt && !(mods & Qt::AltModifier)) CancelAlt();
    if (code == vk::F4 && (mods & Qt::AltModifier) && !(mods & Qt::ControlModifier)) {
        // The system's close key: closing goes through the unload handler.
        CancelAlt();
        w_.close();
        return true;
    }
    KeyDown(code, shift);
    for (char c : TypedBytes(key, mods, e->text())) KeyPress(static_cast<unsigned char>(c));
    return true;
}

void Keyboard::KeyDown(int keyCode, int shift) {
    Globals& g = w_.g;
    std::string s;
    if (keyCode == vk::Alt) {
        if (g.altHeld != 1) {
            g.altHeld = 1;
            ShowAltState(true);
        }
        return;
    }
    if (keyCode >= vk::F1 && keyCode <= vk::F12) {
        if (g.functionKeysEnabled != 0 && g.STprg == stprg::kOpen) s = FunctionKeySendText(g, keyCode);
    } else if (keyCode == vk::Left) {
        s = "\b";
    } else if (keyCode == vk::Up) {
        s = "\x0b";
    } else if (keyCode == vk::Right) {
        s = "\t";
    } else if (keyCode == vk::Down) {
        s = std::string(Traits(g.emulation).downKey);
    } else if (keyCode == vk::Shift) {
        return;  // Alt, Shift, key: still a hot key
    } else {
        if (g.altHeld == 0) {
            if ((keyCode == vk::PageUp || keyCode == vk::PageDown) && w_.replay.Active())
                w_.replay.Step(keyCode == vk::PageDown ? 1 : -1);
            return;
        }
        CancelAlt();
        HotKey(keyCode, shift);
        return;  // a hot key sends nothing
    }
    if (g.STprg == stprg::kOpen && !s.empty()) sendBuffered(s);
}

void Keyboard::KeyPress(int charCode) {
    if (w_.g.STprg != stprg::kOpen || charCode < 0 || charCode > 255) return;
    sendBuffered(std::string(1, static_cast<char>(charCode)));
}

void Keyboard::KeyUp(int keyCode, int) {
    if (keyCode == vk::Alt) {
        w_.g.altHeld = 0;
        ShowAltState(false);
    }
}

void Keyboard::CancelAlt() {
    if (w_.g.altHeld == 0) return;
    w_.g.altHeld = 0;
    ShowAltState(false);
}

void Keyboard::ShowAltState(bool on) {
    for (QLabel* l : {w_.command1, w_.Command2, w_.Command3, w_.Command4, w_.command5, w_.command6})
        if (l) SetLabelBackground(l, on ? kBarPressed : kBarNormal);
}

bool Keyboard::CaptionIs(const char* caption) const {
    return w_.Command2 && PlainCaption(w_.Command2->text()) == PlainCaption(FromCp1252(caption));
}

void Keyboard::HotKey(int keyCode, int shift) {
    Globals& g = w_.g;
    switch (keyCode) {
        case vk::Home: w_.ToggleDebugWindow(); break;
        case vk::Oem2: command(Command::Help); break;
        case '1': EmulationKey(0); break;
        case '2': EmulationKey(1); break;
        case 'A': command(Command::Notice); break;
        case 'C':
            if (CaptionIs("&Conn") && !w_.replay.Active()) command(Command::Connect);
            break;
        case 'D':
            if (CaptionIs("&Disc")) command(Command::ConfirmDisconnect);
            break;
        case 'E': command(Command::Exit); break;
        case 'F':
            if (shift == 5)
                w_.SavePagePicture();
            else
                beep();
            break;
        case 'G': w_.ToggleRecording(); break;
        case 'I': w_.showMinimized(); break;
        case 'K': command(Command::FunctionKeys); break;
        case 'M':
            if (shift == 5)
                CaptureMemo();
            else
                command(Command::Memo);
            break;
        case 'O': command(Command::Options); break;
        case 'P':
            if (g.frontMode != 0) {
                g.frontMode = 0;
                w_.notify.ShowStatus("Primo piano disattivo");
            } else {
                g.frontMode = 2;
                w_.notify.ShowStatus("Primo piano attivo");
            }
            break;
        case 'R': w_.ToggleReveal(); break;
        case 'S':
            if (CaptionIs("&Stop")) command(Command::ConfirmDisconnect);
            break;
        case 'T':
            if (g.STprg == stprg::kOpen)
                command(Command::SendText);
            else
                w_.notify.ShowStatus("NON CONNESSO");
            break;
        case 'V':
            if (g.soundOn == 0) {
                g.soundOn = 1;
                w_.notify.ShowStatus("Suono attivo");
            } else {
                g.soundOn = 0;
                w_.notify.ShowStatus("Suono disattivo");
            }
            break;
        case vk::Subtract: SizeKey(false); break;
        case vk::Add: SizeKey(true); break;
        default: beep(); break;
    }
}

void Keyboard::EmulationKey(int16_t stored) {
    const Emulation wanted = EmulationFromStored(stored);
    Globals& g = w_.g;
    if (!g.nextgraf.empty()) return;  // a change is still pending
    if (w_.replay.Active()) {
        beep();  // a replay keeps the emulation of its file
        return;
    }
    if (g.emulation != wanted) {
        SwitchEmulation(w_, wanted);
        w_.Invalidate();
    } else {
        w_.notify.ShowStatus(std::string("gi\xe1 in ") + std::string(Traits(wanted).name));
    }
}

void Keyboard::SizeKey(bool toMaximum) {
    Globals& g = w_.g;
    if (g.STprg != stprg::kOpen && g.STprg != stprg::kIdle) return;  // not while a connection is being made
    const float bound = toMaximum ? g.maxFontSize : g.minFontSize;
    // Compared as the configuration writes sizes, so float noise cannot hide the bound.
    if (SingleText(w_.WindowFontSize()) == SingleText(bound)) {
        w_.notify.ShowStatus(toMaximum ? "Gi\xe1 al massimo" : "Gi\xe1 al minimo");
    } else {
        g.fontSize = bound;
        w_.Invalidate();
    }
}

// Behind the received text still queued, as the typed keys' echo.
void Keyboard::Echo(const std::string& text) { w_.conn.ToDecoder(text); }

void Keyboard::SoftKeyClick(int index) {
    Globals& g = w_.g;
    if (w_.replay.Active()) {
        w_.replay.SoftKey(index);  // off line the keys step through the frames
        return;
    }
    if (g.STprg != stprg::kOpen || index < 0 || index > 7) return;
    QLabel* key = w_.Label2[static_cast<size_t>(index)];
    key->setEnabled(false);
    std::string echo;
    if (index == BoardProtocol::kCorrectionKey) {
        // "Correz.": takes back the last typed character, which never left the program.
        std::string& typed = w_.conn.sendBuffer;
        if (typed.empty()) {
            key->setEnabled(true);
            return;
        }
        typed.pop_back();
        echo = "\b \b";
    } else {
        const std::string_view code = w_.conn.Protocol().softKeyCodes[static_cast<size_t>(index)];
        if (!sendAtOnce(std::string(code))) {
            key->setEnabled(true);
            forcedDisconnect();
            return;
        }
        if (!w_.Timer5.Enabled()) w_.Timer5.SetEnabled(true);
        echo = "\r";
    }
    Echo(echo);
    key->setEnabled(true);
}

void Keyboard::CaptureMemo() {
    Globals& g = w_.g;
    // The page as the board left it: nothing received may still wait in the queue.
    w_.conn.FinishDecoderQueue();
    const std::string page = w_.ActiveDecoder().PageText();
    const MemoResult r = zuduze::CaptureMemo(w_.Files().Path(".mem"), page, g.emulation);
    if (!r.ok && g.debugMode > 0) w_.DebugTrace(r.detail);
    w_.notify.ShowStatus(r.message);
}

}  // namespace zuduze
