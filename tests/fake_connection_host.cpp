// The fake connection host: timers wired to its connection, and the record.
#include "tests/fake_connection_host.h"

#include "screen/screen_config.h"

namespace zuduze::test {

FakeConnectionHost::FakeConnectionHost()
    : timer2(30000, [this] { conn.OnTimer2(); }),
      timer3(10000, [this] { conn.OnTimer3(); }),
      timer5(60000, [this] { conn.OnTimer5(); }),
      timer6(10, [this] { conn.OnTimer6(); }),
      timer7(30000, [this] { conn.OnTimer7(); }) {}

std::string FakeConnectionHost::Written(int16_t emulation) const {
    std::string all;
    for (const auto& [e, text] : writes)
        if (e == emulation) all += text;
    return all;
}

void FakeConnectionHost::SetTopBarEnabled(bool on) {
    topBarEnabled = on;
    if (!on) ++topBarDisables;
}

void FakeConnectionHost::SetSoftKeysConnected(bool connected, int last) {
    softKeysConnected = connected;
    softKeysLast = last;
}

// The window's layout is not here; the emulation change itself is.
void FakeConnectionHost::SetScreen() {
    ++setscreens;
    if (!g.nextgraf.empty()) ParseScreenConfig(g);
}

void FakeConnectionHost::ShowConfirmDisconnect() {
    dialogs.push_back("Form1");
    if (onForm1) onForm1();
}

void FakeConnectionHost::ShowConnectionFailed() {
    dialogs.push_back("Form3");
    conn.waitTicks = Connection::kAnswerAbandon;
    if (!form3Answers.empty()) {
        conn.waitTicks = form3Answers.front();
        form3Answers.erase(form3Answers.begin());
    }
}

}  // namespace zuduze::test
