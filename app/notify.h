// Status line messages, the blinking icon, and the notifications for data
// that arrives while the window is minimised or behind others.
#pragma once

#include <string>

namespace zuduze {

class TTY;

class Notifier {
public:
    explicit Notifier(TTY& w);

    void ShowStatus(const std::string& text);
    void OnTimer8();
    void OnTimer4();
    void Command5Click();
    // Called with every block received while connected, before it is drawn.
    void NotificationStep(const std::string& text);

private:
    TTY& w_;
};

}  // namespace zuduze
