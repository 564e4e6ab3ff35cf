// The data path: received blocks routed by STprg (address page, first-screen
// handshake, decoders), a pending emulation change, and the two ways of sending.
#include <exception>

#include "net/connection.h"
#include "screen/screen_config.h"

namespace zuduze {

namespace {

constexpr char kDC4 = '\x14';
const std::string kAnsiClear = "\x1b[2J";

// Held-back text that never reaches its marker keeps only its newest part.
void KeepTail(std::string& s, size_t limit) {
    if (s.size() > limit) s.erase(0, s.size() - limit);
}

}  // namespace

void Connection::DataArrival(std::string text) {
    Globals& g = g_;
    // Board bytes only; what waited for the connect step comes back here in the first-screen state.
    if (g.STprg == stprg::kFirstScreen || g.STprg == stprg::kOpen) recorder.Received(text, g.emulation);
    // Received bytes are outside input: nothing in them may end the program.
    try {
        switch (g.STprg) {
            case stprg::kReadingPage:
                AddressPageReader(text);
                return;
            case stprg::kFirstScreen:
                if (!Handshake(text)) return;
                break;
            case stprg::kOpen:
                break;
            case stprg::kConnecting:
                // The board may greet before step 6 has seen its connect: the
                // greeting is kept for the handshake, not lost.
                if (g.STcon == stcon::kBoardConnected && connectOk) {
                    earlyBoardText_ += text;
                    KeepTail(earlyBoardText_, kMaxHeldText);
                }
                return;
            default:
                return;
        }
        host_.AnswerTimer().SetEnabled(false);
        if (g.sendTextStop == 1) g.sendTextStop = 0;
        if (!g.nextgraf.empty() && !PendingSwitch(text)) return;
        for (;;) {
            host_.NotificationStep(text);
            host_.WriteDecoder(std::move(text));
            if (switchRemainder.empty()) return;
            host_.SetScreen();
            text = std::move(switchRemainder);
            switchRemainder.clear();
        }
    } catch (const std::exception&) {
        switchRemainder.clear();
    }
}

// State 4: false while the first screen is still awaited.
bool Connection::Handshake(std::string& text) {
    Globals& g = g_;
    const size_t before = g.scanBuffer.size();
    g.scanBuffer += text;
    const size_t ffcr = g.scanBuffer.find("\f\r");
    if (ffcr != std::string::npos) {
        if (g.emulation == 0) {
            // FF and CR in different blocks: the screen still starts with its FF.
            if (ffcr < before) text = g.scanBuffer.substr(ffcr);
            g.scanBuffer.clear();
            host_.StepTimer().SetEnabled(true);
            g.STprg = stprg::kOpen;
            return true;
        }
        g.scanBuffer.clear();
        waitTicks = 9;
        // A failed answer is left to the watchdogs.
        SendAtOnce("as8\r");
        g.nextgraf = BuildScreenConfig(g, host_.WindowFontSize());
        return false;
    }
    const size_t p = g.scanBuffer.find(kAnsiClear);
    if (p == std::string::npos) {
        KeepTail(g.scanBuffer, kMaxHeldText);
        return false;
    }
    host_.StepTimer().SetEnabled(true);
    g.STprg = stprg::kOpen;
    const size_t d = p == 0 ? std::string::npos : g.scanBuffer.rfind(kDC4, p - 1);
    text = d == std::string::npos ? std::move(g.scanBuffer) : g.scanBuffer.substr(d);
    g.scanBuffer.clear();
    return true;
}

// An emulation change is pending: false while the new emulation's first
// screen has not arrived (the text is held back in switchRemainder).
bool Connection::PendingSwitch(std::string& text) {
    Globals& g = g_;
    g.graphicsSwitchSent = 0;
    const int target = g.nextgraf.size() >= 3 ? DigitValue(g.nextgraf[2]) : 0;
    if (target == g.emulation) {
        g.nextgraf.clear();
        switchRemainder.clear();
        return true;
    }
    std::string& held = switchRemainder;
    held += text;
    const size_t p = target == 0 ? held.find('\f') : held.find(kAnsiClear);
    if (p == std::string::npos) {
        KeepTail(held, kMaxHeldText);
        text.clear();
        return false;
    }
    if (target == 0) {
        text = held.substr(0, p);
        held.erase(0, p);
        return true;
    }
    // The DC4 before the clear goes to both decoders.
    const size_t d = p == 0 ? std::string::npos : held.rfind(kDC4, p - 1);
    if (d == std::string::npos) {
        text.clear();
    } else {
        text = held.substr(0, d + 1);
        held.erase(0, d);
    }
    return true;
}

void Connection::WriteBottomRow(const std::string& prestel, const std::string& vt100) {
    host_.WriteDecoder(g_.emulation == 0 ? prestel : vt100);
}

void Connection::SendBuffered(const std::string& typed) {
    Globals& g = g_;
    if (g.STprg != stprg::kOpen) return;
    host_.WriteDecoder(typed);
    if (g.STprg != stprg::kOpen) return;
    g.sendBuffer += typed;
    const bool lineEnd = typed.find('\r') != std::string::npos;
    int err = 0;
    if (g.sendBuffer.size() >= kFlushAt || lineEnd) {
        err = IPPort1.SetDataToSend(g.sendBuffer);
        g.sendBuffer.clear();
    }
    if (lineEnd && !host_.AnswerTimer().Enabled()) host_.AnswerTimer().SetEnabled(true);
    if (err != 0) ForcedDisconnect();
}

bool Connection::SendAtOnce(const std::string& message, bool appendToBuffer) {
    Globals& g = g_;
    if (appendToBuffer)
        g.sendBuffer += message;
    else
        g.sendBuffer = message;
    lastSendError_ = IPPort1.SetDataToSend(g.sendBuffer);
    g.sendBuffer.clear();
    return lastSendError_ == 0;
}

void Connection::ForcedDisconnect() {
    if (Tracing()) Trace("Disc forzata");
    g_.localDisconnect = 1;
    Disconnect();
    host_.ShowForm7();
}

}  // namespace zuduze
