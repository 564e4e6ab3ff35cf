// The step machine of Timer6: one burst of steps per tick, from "&Conn" to
// the open connection, with the failure dialog and the automatic retry.
#include <exception>

#include "net/connection.h"
#include "core/old_runtime.h"

namespace zuduze {

namespace {

bool IsSocketError(int err) {
    return err == kIPPortNotConnected || err == kIPPortRefused || err == kIPPortReset || err == kIPPortBadAddress ||
           err == kIPPortTimedOut;
}

}  // namespace

void Connection::StepError(int err) {
    Globals& g = g_;
    if (Tracing()) Trace("T ERR STprg " + Str(g.STprg) + "STcon " + Str(STcon) + "err " + Str(err));
    if (IsSocketError(err)) socketFailed = 1;
}

void Connection::OnTimer6() {
    Globals& g = g_;
    // A tick that comes while a step blocks (a lookup, the failure dialog)
    // must not run steps underneath it.
    if (inTick_) return;
    inTick_ = true;
    host_.WaitTimer().SetEnabled(false);
    host_.StepTimer().SetEnabled(false);
    host_.WatchdogTimer().SetEnabled(false);
    bool first = true;
    for (bool stop = false; !stop; first = false) {
        if (Tracing()) Trace("T6 STprg " + Str(g.STprg) + "STcon " + Str(STcon));
        // Idle, only a fresh start runs: the waiting steps would stop anyway, and
        // a step left behind by an abandoned lookup must not connect by itself.
        if (first && g.STprg == stprg::kIdle && STcon != stcon::kStart) break;
        try {
            stop = RunStep();
        } catch (const std::exception&) {
            StepError(0);
            STcon = stcon::kFailed;
        }
    }
    inTick_ = false;
}

// Runs the step named by STcon; true when the tick ends.
bool Connection::RunStep() {
    switch (STcon) {
        case stcon::kResume: return StepResume();
        case stcon::kFailed: return StepFailed();
        case stcon::kStart: return StepStart();
        case stcon::kLookUpWebHost: return Step1LookUpWebHost();
        case stcon::kWebHostConnected: return Step2WebHostConnected();
        case stcon::kRequestPage: return Step3RequestPage();
        case stcon::kJudgePage: return Step4JudgePage();
        case stcon::kConnectBoard: return Step5ConnectBoard();
        case stcon::kBoardConnected: return Step6BoardConnected();
        case stcon::kFirstScreen: return Step7FirstScreen();
        case stcon::kOpen: return true;
        default:
            STcon = stcon::kFailed;
            return false;
    }
}

// "&Stop" while a step waited: the socket goes and the tick ends.
bool Connection::ClosedWhenIdle() {
    if (g_.STprg != stprg::kIdle) return false;
    IPPort1.SetConnected(false);
    return true;
}

// After an automatic wait.
bool Connection::StepResume() {
    if (g_.STprg == stprg::kIdle) return true;
    STcon = stcon::kLookUpWebHost;
    return false;
}

// The attempt failed: ask, unless the user chose to retry by itself.
bool Connection::StepFailed() {
    int16_t pause = 6;
    if (autoRetry == 0) {
        waitTicks = -1;
        host_.HideConfirmDisconnect();
        host_.ShowConnectionFailed();
        pause = 1;
        if (waitTicks == kAnswerAutomatic) autoRetry = 1;
    } else {
        waitTicks = kAnswerAutomatic;
    }
    switch (waitTicks) {
        case kAnswerAbandon:
            Disconnect();
            return true;
        case kAnswerRetry:
            autoRetry = 0;
            STcon = stcon::kLookUpWebHost;
            return false;
        case kAnswerAutomatic:
            waitTicks = pause;
            host_.WaitTimer().SetEnabled(true);
            watchdogTicks = 5;
            host_.WatchdogTimer().SetEnabled(true);
            STcon = stcon::kResume;
            return true;
        default:
            return false;  // closed without an answer: asked again
    }
}

bool Connection::StepStart() {
    addressPageExt = protocol_->firstExtension;
    autoRetry = 0;
    STcon = stcon::kLookUpWebHost;
    return false;
}

// The web host's connect ended (a failed one left waitTicks at 0).
bool Connection::Step2WebHostConnected() {
    if (ClosedWhenIdle()) return true;
    STcon = waitTicks != 0 ? stcon::kRequestPage : stcon::kFailed;
    return false;
}

// The board's connect ended: wait for its first screen, or try the other page.
bool Connection::Step6BoardConnected() {
    Globals& g = g_;
    if (ClosedWhenIdle()) return true;
    if (socketFailed == 0 && waitTicks != 0 && connectOk) {
        STcon = stcon::kFirstScreen;
        if (ServiceMode()) {
            // A service is open on connect: its first bytes need not be a first screen.
            g.STprg = stprg::kOpen;
            host_.StepTimer().SetEnabled(true);
        } else {
            waitTicks = 9;
            host_.WaitTimer().SetEnabled(true);
            g.STprg = stprg::kFirstScreen;
            watchdogTicks = 5;
            host_.WatchdogTimer().SetEnabled(true);
        }
        // Already taken out of the telnet stream when it came.
        if (!earlyBoardText_.empty()) Arrived(std::move(earlyBoardText_));
        earlyBoardText_.clear();
        return true;
    }
    earlyBoardText_.clear();
    IPPort1.SetConnected(false);
    if (Direct()) {
        STcon = stcon::kFailed;  // no other copy of a page to try
    } else if (addressPageExt == protocol_->firstExtension) {
        addressPageExt = protocol_->fallbackExtension;
        STcon = stcon::kLookUpWebHost;
    } else {
        STcon = stcon::kFailed;
    }
    return false;
}

// Woken by the handshake (the line is open) or by a watchdog (no first screen).
bool Connection::Step7FirstScreen() {
    Globals& g = g_;
    if (ClosedWhenIdle()) return true;
    if (g.STprg == stprg::kOpen) {
        host_.SetSoftKeysConnected(true, 8);
        SetCaption("&Disc");
        host_.BringToFront();
        // A service has no keep-alive.
        if (!ServiceMode()) host_.KeepAliveTimer().SetEnabled(true);
        sendBuffer.clear();
        STcon = stcon::kOpen;
        return true;
    }
    IPPort1.SetConnected(false);
    if (Direct() || addressPageExt == protocol_->fallbackExtension) {
        STcon = stcon::kFailed;
    } else {
        addressPageExt = protocol_->fallbackExtension;
        STcon = stcon::kLookUpWebHost;
    }
    return false;
}

}  // namespace zuduze
