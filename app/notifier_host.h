// What the notifications need from the main window: the shared record, the
// window itself (its state and icon), the connection (the board's message
// tags and the scan's buffer), the status line and the two timers.
#pragma once

class QWidget;

namespace zuduze {

struct Globals;
class Connection;
class StatusLine;
class Timer;

class NotifierHost {
public:
    virtual ~NotifierHost() = default;

    virtual Globals& G() = 0;
    virtual QWidget* Window() = 0;
    virtual Connection& Conn() = 0;
    virtual StatusLine& Status() = 0;
    virtual Timer& BlinkTimer() = 0;   // Timer4: the icon blinks while minimised
    virtual Timer& StatusTimer() = 0;  // Timer8: a message's time on the status line
};

}  // namespace zuduze
