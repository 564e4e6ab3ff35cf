// Key handlers of the main window: typed text and cursor keys go to the board
// through the buffered send, Alt arms one hot key, the soft keys send at once.
#include "app/keyboard.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <array>

#include "core/cp1252.h"
#include "app/keyboard_host.h"
#include "core/program_files.h"
#include "app/keymap.h"
#include "app/replay.h"
#include "app/top_bar.h"
#include "core/state.h"
#include "core/timer.h"
#include "dialogs/hot_keys.h"
#include "screen/decoder.h"
#include "net/connection.h"
#include "store/function_keys.h"
#include "store/memo.h"
#include "core/old_runtime.h"

namespace zuduze {

namespace {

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

}  // namespace

Keyboard::Keyboard(KeyboardHost& host) : host_(host) {
    sendBuffered = [this](const std::string& s) { host_.Conn().SendBuffered(s); };
    sendAtOnce = [this](const std::string& s) { return host_.Conn().SendAtOnce(s, true); };
    forcedDisconnect = [this] { host_.Conn().ForcedDisconnect(); };
    beep = [this] { host_.Beep(); };
    command = [this](Command c) { RunCommand(c); };
    deactivateWatch_ = std::make_unique<DeactivateWatch>([this] { CancelAlt(); });
    host_.Window()->installEventFilter(deactivateWatch_.get());
}

Keyboard::~Keyboard() = default;

void Keyboard::RunCommand(Command c) {
    switch (c) {
        case Command::Connect: host_.Conn().Command2Click(); break;
        // The Command2 click asks through Form1 whenever a connection exists or is being made.
        case Command::ConfirmDisconnect:
            if (host_.G().STprg != stprg::kIdle) host_.Conn().Command2Click();
            break;
        case Command::Exit: host_.AskExit(); break;
        case Command::Options: host_.OpenOptions(); break;
        case Command::Memo: host_.OpenMemo(); break;
        case Command::FunctionKeys: host_.OpenFunctionKeys(); break;
        case Command::Help: host_.OpenHelp(0); break;
        case Command::Notice: host_.OpenHelp(-8); break;
        case Command::SendText: host_.OpenSendText(); break;
        case Command::Boards: host_.OpenBoards(); break;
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
    if (host_.G().altHeld == 1 && code != vk::Alt && !(mods & Qt::AltModifier)) CancelAlt();
    if (code == vk::F4 && (mods & Qt::AltModifier) && !(mods & Qt::ControlModifier)) {
        // The system's close key: closing goes through the unload handler.
        CancelAlt();
        host_.Window()->close();
        return true;
    }
    // Rows of the hot-key table without Alt take their key: nothing is typed.
    if (host_.G().altHeld == 0)
        if (const HotKey* row = FindHotKey(HotKeys(), code, shift, false)) {
            RunHotKey(*row);
            return true;
        }
    KeyDown(code, shift);
    for (char c : TypedBytes(key, mods, e->text())) KeyPress(static_cast<unsigned char>(c));
    return true;
}

void Keyboard::KeyDown(int keyCode, int shift) {
    Globals& g = host_.G();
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
            if ((keyCode == vk::PageUp || keyCode == vk::PageDown) && host_.Playback().Active())
                host_.Playback().Step(keyCode == vk::PageDown ? 1 : -1);
            return;
        }
        CancelAlt();
        // A hot key sends nothing; one the table lacks beeps.
        if (const HotKey* row = FindHotKey(HotKeys(), keyCode, shift, true))
            RunHotKey(*row);
        else
            beep();
        return;
    }
    if (g.STprg == stprg::kOpen && !s.empty()) sendBuffered(s);
}

void Keyboard::KeyPress(int charCode) {
    if (host_.G().STprg != stprg::kOpen || charCode < 0 || charCode > 255) return;
    sendBuffered(std::string(1, static_cast<char>(charCode)));
}

void Keyboard::KeyUp(int keyCode, int) {
    if (keyCode == vk::Alt) {
        host_.G().altHeld = 0;
        ShowAltState(false);
    }
}

void Keyboard::CancelAlt() {
    if (host_.G().altHeld == 0) return;
    host_.G().altHeld = 0;
    ShowAltState(false);
}

void Keyboard::ShowAltState(bool on) { host_.Bar().ShowAltState(on); }

void Keyboard::RunHotKey(const HotKey& row) {
    Globals& g = host_.G();
    switch (row.action) {
        case HotAction::DebugWindow: host_.ToggleDebugWindow(); break;
        case HotAction::Help: command(Command::Help); break;
        case HotAction::Notice: command(Command::Notice); break;
        case HotAction::Prestel: EmulationKey(0); break;
        case HotAction::Vt100: EmulationKey(1); break;
        case HotAction::Connect:
            if (host_.Bar().Command2Is("&Conn") && !host_.Playback().Active()) command(Command::Connect);
            break;
        case HotAction::Disconnect:
            if (host_.Bar().Command2Is("&Disc")) command(Command::ConfirmDisconnect);
            break;
        case HotAction::Stop:
            if (host_.Bar().Command2Is("&Stop")) command(Command::ConfirmDisconnect);
            break;
        case HotAction::Exit: command(Command::Exit); break;
        case HotAction::Minimise: host_.Window()->showMinimized(); break;
        case HotAction::Options: command(Command::Options); break;
        case HotAction::Memo: command(Command::Memo); break;
        case HotAction::CaptureMemo: CaptureMemo(); break;
        case HotAction::FunctionKeys: command(Command::FunctionKeys); break;
        case HotAction::SendText:
            if (g.STprg == stprg::kOpen)
                command(Command::SendText);
            else
                host_.ShowStatus("NON CONNESSO");
            break;
        case HotAction::FrontMode:
            g.frontMode = g.frontMode != 0 ? 0 : 2;
            host_.ShowStatus(g.frontMode == 0 ? "Primo piano disattivo" : "Primo piano attivo");
            break;
        case HotAction::Sound:
            g.soundOn = g.soundOn == 0 ? 1 : 0;
            host_.ShowStatus(g.soundOn != 0 ? "Suono attivo" : "Suono disattivo");
            break;
        case HotAction::Reveal: host_.ToggleReveal(); break;
        case HotAction::SavePicture: host_.SavePagePicture(); break;
        case HotAction::Record: host_.ToggleRecording(); break;
        case HotAction::Boards: command(Command::Boards); break;
        case HotAction::SmallestSize: SizeKey(false); break;
        case HotAction::LargestSize: SizeKey(true); break;
        case HotAction::FullScreen: host_.ToggleFullScreen(); break;
        case HotAction::ScrollBack:
        case HotAction::ScrollForward: {
            const bool back = row.action == HotAction::ScrollBack;
            // A replay steps through its frames with these keys, as without Shift.
            if (host_.Playback().Active())
                host_.Playback().Step(back ? -1 : 1);
            else
                host_.ScrollPage(back);
            break;
        }
    }
}

void Keyboard::EmulationKey(int16_t stored) {
    const Emulation wanted = EmulationFromStored(stored);
    Globals& g = host_.G();
    if (!g.nextgraf.empty()) return;  // a change is still pending
    if (host_.Playback().Active()) {
        beep();  // a replay keeps the emulation of its file
        return;
    }
    if (g.emulation != wanted) {
        host_.SwitchEmulation(wanted);
        host_.Invalidate();
    } else {
        host_.ShowStatus(std::string("gi\xe1 in ") + std::string(Traits(wanted).name));
    }
}

void Keyboard::SizeKey(bool toMaximum) {
    Globals& g = host_.G();
    if (g.STprg != stprg::kOpen && g.STprg != stprg::kIdle) return;  // not while a connection is being made
    const float bound = toMaximum ? g.maxFontSize : g.minFontSize;
    // Compared as the configuration writes sizes, so float noise cannot hide the bound.
    if (SingleText(host_.WindowFontSize()) == SingleText(bound)) {
        host_.ShowStatus(toMaximum ? "Gi\xe1 al massimo" : "Gi\xe1 al minimo");
    } else {
        g.fontSize = bound;
        host_.Invalidate();
    }
}

void Keyboard::Echo(const std::string& text) {
    int16_t mode = decoder_mode::kDraw;
    std::string t = text;
    host_.ActiveDecoder().Write(mode, t);
}

void Keyboard::SoftKeyClick(int index) {
    Globals& g = host_.G();
    if (host_.Playback().Active()) {
        host_.Playback().SoftKey(index);  // off line the keys step through the frames
        return;
    }
    if (g.STprg != stprg::kOpen || index < 0 || index > 7) return;
    host_.SetSoftKeyEnabled(index, false);
    std::string echo;
    if (index == BoardProtocol::kCorrectionKey) {
        // "Correz.": takes back the last typed character, which never left the program.
        std::string& typed = host_.Conn().sendBuffer;
        if (typed.empty()) {
            host_.SetSoftKeyEnabled(index, true);
            return;
        }
        typed.pop_back();
        echo = "\b \b";
    } else {
        const std::string_view code = host_.Conn().Protocol().softKeyCodes[static_cast<size_t>(index)];
        if (!sendAtOnce(std::string(code))) {
            host_.SetSoftKeyEnabled(index, true);
            forcedDisconnect();
            return;
        }
        if (!host_.AnswerTimer().Enabled()) host_.AnswerTimer().SetEnabled(true);
        // A service echoes for itself.
        if (!host_.Conn().ServiceMode()) echo = "\r";
    }
    if (!echo.empty()) Echo(echo);
    host_.SetSoftKeyEnabled(index, true);
}

void Keyboard::CaptureMemo() {
    Globals& g = host_.G();
    const std::string page = host_.ActiveDecoder().PageText();
    const MemoResult r = zuduze::CaptureMemo(host_.Files().Path(".mem"), page, g.emulation);
    if (!r.ok && g.debugMode > 0) host_.DebugTrace(r.detail);
    host_.ShowStatus(r.message);
}

}  // namespace zuduze
