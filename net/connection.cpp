// The connection's own events and controls: the socket events, Disconnect,
// the Command2 click and caption, the watchdog and keep-alive timers.
#include "net/connection.h"

#include "core/old_runtime.h"

namespace zuduze {

Connection::Connection(ConnectionHost& host, Globals& g, const BoardProtocol& protocol)
    : boardPort(protocol.boardPort),
      addressPageExt(protocol.firstExtension),
      host_(host),
      g_(g),
      protocol_(&protocol) {
    IPPort1.onConnected = [this](int16_t status, const std::string& d) { OnConnected(status, d); };
    IPPort1.onDataArrival = [this](const std::string& text) { DataArrival(text); };
    IPPort1.onDisconnected = [this] { OnDisconnected(); };
    IPPort1.onReadyToSend = [this] {
        if (Tracing()) Trace("Ready to send");
    };
}

Connection::~Connection() {
    IPPort1.onConnected = nullptr;
    IPPort1.onDataArrival = nullptr;
    IPPort1.onDisconnected = nullptr;
    IPPort1.onReadyToSend = nullptr;
}

void Connection::SetProtocol(const BoardProtocol& protocol) {
    if (g_.STprg != stprg::kIdle) return;
    protocol_ = &protocol;
    boardPort = protocol.boardPort;
    addressPageExt = protocol.firstExtension;
}

void Connection::SetRoute(const BoardEntry& e) {
    if (g_.STprg != stprg::kIdle) return;
    SetProtocol(e.profile == BoardProfile::Service ? kViewdataService : kVideotexBoard);
    profile = e.profile;
    telnet = e.telnet;
    if (e.profile == BoardProfile::Page) {
        addressHost = e.host + ":" + std::to_string(e.port);
    } else {
        boardHost = e.host;
        boardPort = e.port;
    }
}

void Connection::SetCaption(const char* caption) {
    caption_ = caption;
    host_.SetCommand2Caption(caption_);
}

void Connection::Command2Click() {
    Globals& g = g_;
    if (g.STprg != stprg::kIdle) {
        host_.ShowConfirmDisconnect();
        return;
    }
    WriteBottomRow("Collegamento in corso - Attendere");
    STcon = stcon::kStart;
    host_.StepTimer().SetEnabled(true);
}

void Connection::Disconnect() {
    Globals& g = g_;
    // What came before the close is shown before the idle screen.
    FinishDecoderQueue();
    IPPort1.SetConnected(false);
    SetCaption("&Conn");
    g.graphicsSwitchSent = 0;
    host_.KeepAliveTimer().SetEnabled(false);
    host_.WaitTimer().SetEnabled(false);
    host_.AnswerTimer().SetEnabled(false);
    host_.SetSoftKeysConnected(false, 7);
    // A pending emulation change takes effect now.
    if (!g.nextgraf.empty()) {
        g.nopaint = 0;
        host_.Repaint();
    }
    if (g.STprg != stprg::kOpen) {
        ToDecoder(std::string(Traits(g.emulation).statusRowClear));
    } else {
        host_.ShowWelcome();
    }
    g.STprg = stprg::kIdle;
}

void Connection::Close() {
    // Shut-down, or giving up a failed attempt: nothing more is drawn.
    DropDecoderQueue();
    IPPort1.SetConnected(false);
}

// ---- socket events -----------------------------------------------------------

void Connection::OnConnected(int16_t status, const std::string& description) {
    if (Tracing()) Trace("Connected desc  [" + description + "] status " + Str(status));
    if (status == 0) {
        connectOk = true;
    } else {
        waitTicks = 0;
        IPPort1.SetConnected(false);
        connectOk = false;
    }
    host_.StepTimer().SetEnabled(true);
}

void Connection::OnDisconnected() {
    Globals& g = g_;
    if (Tracing()) Trace("IpDisc");
    FinishDecoderQueue();
    host_.KeepAliveTimer().SetEnabled(false);
    host_.WaitTimer().SetEnabled(false);
    host_.AnswerTimer().SetEnabled(false);
    if (g.STprg == stprg::kOpen || g.STprg == stprg::kIdle) {
        // The line is gone: release the socket (nothing of it may still arrive),
        // and leave the keys, the caption and the switch flag as an idle window has them.
        IPPort1.SetConnected(false);
        host_.SetSoftKeysConnected(false, 7);
        g.graphicsSwitchSent = 0;
        if (g.STprg == stprg::kOpen) {
            // Not while Form7 waits: a first screen that came just before the drop
            // left the step timer on, and its step would open the dead line. Woken below.
            host_.StepTimer().SetEnabled(false);
            host_.WatchdogTimer().SetEnabled(false);
        }
        if (localDisconnect != 1) host_.ShowConnectionDropped();
        g.STprg = stprg::kIdle;
        host_.ShowWelcome();
        SetCaption("&Conn");
    }
    socketFailed = 1;
    waitTicks = 0;
    connectOk = false;
    if (g.STprg != stprg::kOpen && STcon != stcon::kFailed) host_.StepTimer().SetEnabled(true);
}

// ---- timers --------------------------------------------------------------------

void Connection::OnTimer2() {
    if (g_.STprg == stprg::kOpen && !ServiceMode()) {
        if (Write(std::string(1, protocol_->keepAlive)) != 0) ForcedDisconnect();
    } else {
        host_.KeepAliveTimer().SetEnabled(false);
    }
}

void Connection::OnTimer3() {
    if (Tracing()) Trace("TIMER 3 (" + Str(waitTicks) + ")");
    if (waitTicks > 0) {
        --waitTicks;
        return;
    }
    host_.WaitTimer().SetEnabled(false);
    host_.StepTimer().SetEnabled(true);
}

void Connection::OnTimer7() {
    if (watchdogTicks > 0) {
        --watchdogTicks;
        return;
    }
    host_.WatchdogTimer().SetEnabled(false);
    host_.StepTimer().SetEnabled(true);
}

void Connection::OnTimer5() {
    ++silenceCount;
    if (silenceCount > 2) {
        host_.AnswerTimer().SetEnabled(false);
        localDisconnect = 1;
        Disconnect();
        silenceCount = 0;
        host_.ShowConnectionDropped();
    }
}

}  // namespace zuduze
