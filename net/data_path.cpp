// The data path: received blocks routed by STprg (address page, first-screen
// handshake, decoders), a pending emulation change, large blocks written to the
// decoder in slices between turns of the event loop, and the two ways of sending.
#include <QElapsedTimer>
#include <algorithm>
#include <exception>

#include "net/address_text.h"
#include "net/connection.h"
#include "screen/screen_config.h"

namespace zuduze {

namespace {

// Slices shorter than this leave the slice size alone.
constexpr size_t kMinAdaptedSlice = 512;

// Held-back text that never reaches its marker keeps only its newest part.
void KeepTail(std::string& s, size_t limit) {
    if (s.size() > limit) s.erase(0, s.size() - limit);
}

}  // namespace

void Connection::DataArrival(std::string text) {
    // Negotiation is no page text: the recorder, the memo and the decoders see page bytes only.
    if (TelnetOn() && g_.STprg != stprg::kReadingPage) {
        StripTelnet(text);
        if (text.empty()) return;
    }
    Arrived(std::move(text));
}

void Connection::Arrived(std::string text) {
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
                if (STcon == stcon::kBoardConnected && connectOk) {
                    earlyBoardText_ += text;
                    KeepTail(earlyBoardText_, kMaxHeldText);
                }
                return;
            default:
                return;
        }
        host_.AnswerTimer().SetEnabled(false);
        if (g.sendTextStop == 1) g.sendTextStop = 0;
        // A service was never asked to switch: a change made here takes effect before its text.
        if (ServiceMode() && !g.nextgraf.empty() && g.graphicsSwitchSent == 0) {
            decoderQueue_.push_back({DecoderPiece::Switch, {}});
        } else if (!g.nextgraf.empty() && !PendingSwitch(text)) {
            return;
        }
        QueueReceived(std::move(text));
        if (!switchRemainder.empty()) {
            decoderQueue_.push_back({DecoderPiece::Switch, {}});
            QueueReceived(std::move(switchRemainder));
            switchRemainder.clear();
        }
        FeedDecoder(true);
    } catch (const std::exception&) {
        switchRemainder.clear();
        DropDecoderQueue();
    }
}

// Normally the queue is empty here: the socket holds its events while it is not.
void Connection::QueueReceived(std::string text) { decoderQueue_.push_back({DecoderPiece::Received, std::move(text)}); }

// Text of our own goes after what was received before it.
void Connection::ToDecoder(const std::string& text) {
    if (decoderQueue_.empty())
        host_.WriteDecoder(text);
    else
        decoderQueue_.push_back({DecoderPiece::Local, text});
}

// Writes the queue in slices. With a budget, the rest waits for the next
// turn of the event loop once the budget is spent, and the socket holds its
// events meanwhile, so nothing overtakes the text still queued. An emulation
// switch in the queue is reached without a break: between the marker and
// the switch the screen must not be laid out anew by a repaint.
void Connection::FeedDecoder(bool withBudget) {
    QElapsedTimer clock;
    clock.start();
    bool wrote = false;
    while (!decoderQueue_.empty()) {
        // The clock first: the walk over the queue is needed only once the budget is spent.
        if (withBudget && wrote && clock.elapsed() >= decodeBudgetMs &&
            std::none_of(decoderQueue_.begin(), decoderQueue_.end(),
                         [](const DecoderPiece& p) { return p.kind == DecoderPiece::Switch; })) {
            IPPort1.SetHeld(true);
            if (!feedQueued_) {
                feedQueued_ = true;
                QMetaObject::invokeMethod(
                    &IPPort1,
                    [this] {
                        feedQueued_ = false;
                        try {
                            FeedDecoder(true);
                        } catch (const std::exception&) {
                            DropDecoderQueue();
                        }
                    },
                    Qt::QueuedConnection);
            }
            return;
        }
        DecoderPiece& piece = decoderQueue_.front();
        if (piece.kind == DecoderPiece::Switch) {
            decoderQueue_.pop_front();
            host_.SetScreen();
            wrote = true;
            continue;
        }
        const size_t left = piece.text.size() - piecePos_;
        const size_t limit = std::max<size_t>(sliceBytes, 1);
        std::string slice;
        const DecoderPiece::Kind kind = piece.kind;
        // A short tail rides along with the slice before it.
        if (left <= limit + limit / 4) {
            slice = piecePos_ == 0 ? std::move(piece.text) : piece.text.substr(piecePos_);
            decoderQueue_.pop_front();
            piecePos_ = 0;
        } else {
            slice = piece.text.substr(piecePos_, limit);
            piecePos_ += limit;
        }
        const size_t n = slice.size();
        // Short slices teach nothing about the cost per byte: no clock read for them.
        const bool timed = kind == DecoderPiece::Received && adaptSlices && n >= kMinAdaptedSlice;
        const int64_t before = timed ? clock.nsecsElapsed() : 0;
        if (kind == DecoderPiece::Received) host_.NotificationStep(slice);
        host_.WriteDecoder(std::move(slice));
        if (timed) AdaptSlice(n, clock.nsecsElapsed() - before);
        wrote = true;
    }
    IPPort1.SetHeld(false);
}

// A slice should take a fraction of the budget, so that a turn of the event
// loop comes soon after the budget is spent, whatever the bytes cost.
void Connection::AdaptSlice(size_t bytes, int64_t ns) {
    constexpr size_t kMin = kMinAdaptedSlice, kMax = 64 * 1024;
    if (!adaptSlices || bytes < kMin) return;
    const double targetNs = std::max(decodeBudgetMs, 1) * 1e6 / 4;
    const double wanted = static_cast<double>(bytes) * targetNs / static_cast<double>(std::max<int64_t>(ns, 1));
    const double next = (static_cast<double>(sliceBytes) + wanted) / 2;
    sliceBytes = static_cast<size_t>(std::clamp(next, static_cast<double>(kMin), static_cast<double>(kMax)));
}

// What is still queued is never written; the socket delivers again.
void Connection::DropDecoderQueue() {
    decoderQueue_.clear();
    piecePos_ = 0;
    IPPort1.SetHeld(false);
}

// Everything queued is written now, in order (the line is closing).
void Connection::FinishDecoderQueue() {
    if (decoderQueue_.empty()) return;
    FeedDecoder(false);
}

// State 4: false while the first screen is still awaited.
bool Connection::Handshake(std::string& text) {
    Globals& g = g_;
    switch (ScanHandshake(scanBuffer, text, g.emulation, kMaxHeldText, *protocol_)) {
        case HandshakeStep::Screen:
            host_.StepTimer().SetEnabled(true);
            g.STprg = stprg::kOpen;
            return true;
        case HandshakeStep::AskSwitch:
            waitTicks = 9;
            // A failed answer is left to the watchdogs.
            SendAtOnce(std::string(protocol_->askOther));
            g.nextgraf = BuildScreenConfig(g, host_.WindowFontSize());
            return false;
        case HandshakeStep::Waiting:
            break;
    }
    return false;
}

// An emulation change is pending: false while the new emulation's first
// screen has not arrived (the text is held back in switchRemainder).
bool Connection::PendingSwitch(std::string& text) {
    Globals& g = g_;
    g.graphicsSwitchSent = 0;
    const Emulation target = EmulationFromStored(g.nextgraf.size() >= 3 ? DigitValue(g.nextgraf[2]) : 0);
    if (target == g.emulation) {
        g.nextgraf.clear();
        switchRemainder.clear();
        return true;
    }
    std::string& held = switchRemainder;
    held += text;
    const size_t p = held.find(Traits(target).clear);
    if (p == std::string::npos) {
        KeepTail(held, kMaxHeldText);
        text.clear();
        return false;
    }
    if (target == protocol_->greetingEmulation) {
        text = held.substr(0, p);
        held.erase(0, p);
        return true;
    }
    // The DC4 before the clear goes to both decoders.
    const size_t d = p == 0 ? std::string::npos : held.rfind(protocol_->sharedLead, p - 1);
    if (d == std::string::npos) {
        text.clear();
    } else {
        text = held.substr(0, d + 1);
        held.erase(0, d);
    }
    return true;
}

void Connection::WriteBottomRow(const std::string& message) {
    ToDecoder(std::string(Traits(g_.emulation).statusRow) + message);
}

void Connection::SendBuffered(const std::string& typed) {
    Globals& g = g_;
    if (g.STprg != stprg::kOpen) return;
    const bool lineEnd = typed.find('\r') != std::string::npos;
    if (ServiceMode()) {
        // Each key goes at once, and the service echoes it.
        const int err = Write(typed);
        if (lineEnd && !host_.AnswerTimer().Enabled()) host_.AnswerTimer().SetEnabled(true);
        if (err != 0) ForcedDisconnect();
        return;
    }
    ToDecoder(typed);
    if (g.STprg != stprg::kOpen) return;
    sendBuffer += typed;
    int err = 0;
    if (sendBuffer.size() >= kFlushAt || lineEnd) {
        err = Write(sendBuffer);
        sendBuffer.clear();
    }
    if (lineEnd && !host_.AnswerTimer().Enabled()) host_.AnswerTimer().SetEnabled(true);
    if (err != 0) ForcedDisconnect();
}

bool Connection::SendAtOnce(const std::string& message, bool appendToBuffer) {
    if (appendToBuffer)
        sendBuffer += message;
    else
        sendBuffer = message;
    lastSendError_ = Write(sendBuffer);
    sendBuffer.clear();
    return lastSendError_ == 0;
}

int Connection::Write(const std::string& bytes) {
    const int err = IPPort1.SetDataToSend(TelnetOn() ? Telnet::Escape(bytes) : bytes);
    // The network takes what it can; a peer that stopped reading leaves the
    // rest here, up to the socket control's limit, and the user is told.
    const bool backlog = err == 0 && IPPort1.Unsent() > kSendBacklogWarning;
    if (backlog && !backlogShown_) host_.ShowStatus("Invio in attesa: il servizio non legge");
    backlogShown_ = backlog;
    return err;
}

void Connection::StripTelnet(std::string& text) {
    std::string data, answers;
    telnet_.Receive(text, data, answers);
    // A failed answer means a broken line, which its own event reports.
    if (!answers.empty()) IPPort1.SetDataToSend(answers);
    text = std::move(data);
}

void Connection::ForcedDisconnect() {
    if (Tracing()) Trace("Disc forzata");
    localDisconnect = 1;
    Disconnect();
    host_.ShowConnectionDropped();
}

}  // namespace zuduze
