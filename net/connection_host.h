// What the connection needs from the main window: its five timers, the top
// bar and soft keys, the active decoder, the trace and the three dialogs.
#pragma once

#include <string>

#include "core/timer.h"

namespace zuduze {

class ConnectionHost {
public:
    virtual ~ConnectionHost() = default;

    // The window's timers; each one's tick goes to the Connection.
    virtual Timer& KeepAliveTimer() = 0;  // Timer2, 30 s
    virtual Timer& WaitTimer() = 0;       // Timer3, counts waitTicks down
    virtual Timer& AnswerTimer() = 0;     // Timer5, the board's answer is late
    virtual Timer& StepTimer() = 0;       // Timer6, runs the step machine
    virtual Timer& WatchdogTimer() = 0;   // Timer7, counts watchdogTicks down

    // Command2: "&Conn", "&Stop" or "&Disc".
    virtual void SetCommand2Caption(const std::string& caption) = 0;
    // Disabled, the top bar must take no clicks (a lookup blocks meanwhile).
    virtual void SetTopBarEnabled(bool on) = 0;
    // Soft keys 0..last: black and bold while connected, grey otherwise.
    virtual void SetSoftKeysConnected(bool connected, int last) = 0;

    // A block for the decoder of the current emulation.
    virtual void WriteDecoder(std::string text) = 0;
    // The welcome page of the current emulation.
    virtual void ShowWelcome() = 0;
    // The private-message scan of a received block, before it is drawn.
    virtual void NotificationStep(const std::string& text) = 0;
    // Lays the window out for the pending emulation change.
    virtual void SetScreen() = 0;
    // Repaints now: a pending emulation change takes effect.
    virtual void Repaint() = 0;
    // The point size a screen configuration is built for.
    virtual float WindowFontSize() const = 0;
    // The line is open: restore the window, or bring it to the front.
    virtual void BringToFront() = 0;

    // A short message on the status line.
    virtual void ShowStatus(const std::string& text) { (void)text; }

    // The debug trace; Trace only when Tracing().
    virtual bool Tracing() const = 0;
    virtual void Trace(const std::string& line) = 0;

    // Modal dialogs. Form1 confirms "&Disc" / "&Stop"; it is hidden when a
    // failure comes while it is open. Form3 reports the failure and leaves
    // its answer in Connection::waitTicks. Form7 says the line dropped.
    virtual void ShowConfirmDisconnect() = 0;  // Form1
    virtual void HideConfirmDisconnect() = 0;  // Form1
    virtual void ShowConnectionFailed() = 0;   // Form3
    virtual void ShowConnectionDropped() = 0;  // Form7
};

}  // namespace zuduze
