// What the keyboard needs from the main window: the shared record, the
// window, the connection and the answer timer, the active decoder, the top
// bar and soft keys, the replay, the status line and the work of the hot keys.
#pragma once

#include <cstdint>
#include <string>

#include "core/emulation.h"

class QWidget;

namespace zuduze {

struct Globals;
struct ProgramFiles;
class Connection;
class Decoder;
class Replay;
class Timer;
class TopBar;

class KeyboardHost {
public:
    virtual ~KeyboardHost() = default;

    virtual Globals& G() = 0;
    virtual QWidget* Window() = 0;  // watched for deactivation; closed and minimised by hot keys
    virtual Connection& Conn() = 0;
    virtual Timer& AnswerTimer() = 0;  // Timer5: a soft key waits for the board's answer
    virtual const ProgramFiles& Files() const = 0;
    virtual Replay& Playback() = 0;
    virtual TopBar& Bar() = 0;  // the Alt state and Command2's caption
    virtual void SetSoftKeyEnabled(int index, bool enabled) = 0;

    virtual void Beep() = 0;
    // The decoder of the current emulation: the local echo and the page for the memo.
    virtual Decoder& ActiveDecoder() = 0;
    virtual void DebugTrace(const std::string& line) = 0;
    virtual void ShowStatus(const std::string& text) = 0;
    virtual void Invalidate() = 0;
    virtual float WindowFontSize() const = 0;
    virtual void SwitchEmulation(Emulation emulation) = 0;

    // What the hot keys start.
    virtual void ToggleDebugWindow() = 0;
    virtual void ToggleReveal() = 0;
    virtual void ToggleRecording() = 0;
    virtual void SavePagePicture() = 0;
    virtual void AskExit() = 0;
    virtual void OpenOptions() = 0;
    virtual void OpenMemo() = 0;
    virtual void OpenFunctionKeys() = 0;
    virtual void OpenHelp(int16_t page) = 0;
    virtual void OpenSendText() = 0;
    virtual void OpenBoards() = 0;
    // Full screen on or off; the VT100 view a page back or forward.
    virtual void ToggleFullScreen() = 0;
    virtual void ScrollPage(bool back) = 0;
};

}  // namespace zuduze
