// A connection host without a window, for tests and benchmarks: real timers
// that tick into the connection, and a record of what it asked of the window.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/state.h"
#include "net/connection.h"
#include "net/connection_host.h"

namespace zuduze::test {

class FakeConnectionHost : public ConnectionHost {
public:
    FakeConnectionHost();
    Globals g;
    Connection conn{*this, g};
    Timer timer2, timer3, timer5, timer6, timer7;

    std::string caption = "&Conn";  // Command2 as last set
    bool topBarEnabled = true;
    int topBarDisables = 0;
    bool softKeysConnected = false;
    int softKeysLast = -1;          // the last key the look was set for
    std::vector<std::pair<int16_t, std::string>> writes;  // blocks with the emulation they went to
    int welcomes = 0, setscreens = 0, repaints = 0, raises = 0;
    std::string notified;           // the text the notification step saw
    std::string trace;              // as the debug window keeps it: CR LF after each line
    float fontSize = 12;
    std::vector<std::string> dialogs;  // "Form1", "Form3", "Form7" as asked for
    // Form3's answers in turn; then "&Abbandona".
    std::vector<int16_t> form3Answers;
    // What the user does in Form1; nothing ("&No") unless set.
    std::function<void()> onForm1;
    int form1Hides = 0;
    // Called as the welcome page is asked for: to see what came before it.
    std::function<void()> onWelcome;

    // Everything written to one emulation's decoder, in order.
    std::string Written(int16_t emulation) const;

    Timer& KeepAliveTimer() override { return timer2; }
    Timer& WaitTimer() override { return timer3; }
    Timer& AnswerTimer() override { return timer5; }
    Timer& StepTimer() override { return timer6; }
    Timer& WatchdogTimer() override { return timer7; }
    void SetCommand2Caption(const std::string& c) override { caption = c; }
    void SetTopBarEnabled(bool on) override;
    void SetSoftKeysConnected(bool connected, int last) override;
    void WriteDecoder(std::string text) override { writes.emplace_back(StoredValue(g.emulation), std::move(text)); }
    void ShowWelcome() override {
        ++welcomes;
        if (onWelcome) onWelcome();
    }
    void NotificationStep(const std::string& text) override { notified += text; }
    void SetScreen() override;
    void Repaint() override { ++repaints; }
    float WindowFontSize() const override { return fontSize; }
    void BringToFront() override { ++raises; }
    bool Tracing() const override { return g.debugMode > 0; }
    void Trace(const std::string& line) override { trace += line + "\r\n"; }
    void ShowConfirmDisconnect() override;
    void HideConfirmDisconnect() override { ++form1Hides; }
    void ShowConnectionFailed() override;
    void ShowConnectionDropped() override { dialogs.push_back("Form7"); }
};

}  // namespace zuduze::test
