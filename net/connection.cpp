// The connection's own events and controls: the socket events, Disconnect,
// the Command2 click and caption, the watchdog and keep-alive timers, the dialogs.
#include "net/connection.h"

#include <QEvent>

#include "app/inet.h"
#include "dialogs/modal.h"
#include "dialogs/controls.h"
#include "dialogs/form1.h"
#include "dialogs/form3.h"
#include "dialogs/form7.h"
#include "core/old_runtime.h"

namespace zuduze {

namespace {

// The top-bar buttons are labels: disabled, they still hand clicks to the
// window. While a lookup blocks they must take none.
class ClickGuard : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* obj, QEvent* e) override {
        switch (e->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
                return obj->isWidgetType() && !static_cast<QWidget*>(obj)->isEnabled();
            default:
                return false;
        }
    }
};

}  // namespace

Connection::Connection(TTY& w) : w_(w), clickGuard_(new ClickGuard(&w)) {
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

bool Connection::Tracing() const { return w_.g.debugMode > 0; }
void Connection::Trace(const std::string& line) { w_.DebugTrace(line); }

void Connection::SetCaption(const char* caption) {
    caption_ = caption;
    w_.Command2->setText(AccessKeyRichText(QString::fromLatin1(caption)));
}

void Connection::SetTopBarEnabled(bool on) {
    for (QLabel* b : {w_.command1, w_.Command2, w_.Command3, w_.Command4, w_.command5, w_.command6}) {
        if (!guarded_) b->installEventFilter(clickGuard_);
        b->setEnabled(on);
    }
    guarded_ = true;
}

void Connection::SetSoftKeysConnected(bool connected, int last) {
    const QString css = connected ? QStringLiteral("color: rgb(0,0,0); background-color: rgb(192,192,192);")
                                  : QStringLiteral("color: rgb(128,128,128); background-color: rgb(192,192,192);");
    for (int i = 0; i <= last; ++i) {
        QLabel* key = w_.Label2[static_cast<size_t>(i)];
        key->setStyleSheet(css);
        QFont f = key->font();
        f.setBold(connected);
        key->setFont(f);
    }
}

void Connection::ShowForm1() {
    Form1 f(w_);
    form1_ = &f;
    ShowModal(f);
}

void Connection::ShowForm3() {
    Form3 f(w_);
    ShowModal(f);
}

void Connection::ShowForm7() {
    Form7 f(w_);
    ShowModal(f);
}

void Connection::Command2Click() {
    Globals& g = w_.g;
    if (g.STprg != stprg::kIdle) {
        ShowForm1();
        return;
    }
    WriteBottomRow(std::string("\x1e\x14\x0b\t\t\t\x1b]\x1b" "C") + "Collegamento in corso - Attendere",
                   std::string("\x1b[24,1f") + "Collegamento in corso - Attendere");
    g.STcon = stcon::kStart;
    w_.Timer6.SetEnabled(true);
}

void Connection::Disconnect() {
    Globals& g = w_.g;
    IPPort1.SetConnected(false);
    SetCaption("&Conn");
    g.graphicsSwitchSent = 0;
    w_.Timer2.SetEnabled(false);
    w_.Timer3.SetEnabled(false);
    w_.Timer5.SetEnabled(false);
    SetSoftKeysConnected(false, 7);
    // A pending emulation change takes effect now.
    if (!g.nextgraf.empty()) {
        g.nopaint = 0;
        w_.Repaint();
    }
    if (g.STprg != stprg::kOpen) {
        WriteBottomRow("\x1e\x14\x0b\t\t\t" + std::string(35, ' '), "\x1b[24,1H\x1b[K");
    } else if (g.emulation == 0) {
        w_.cept.CeptWelcome(0);
    } else {
        w_.vt.VtWelcome(0);
    }
    g.STprg = stprg::kIdle;
}

void Connection::Close() { IPPort1.SetConnected(false); }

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
    w_.Timer6.SetEnabled(true);
}

void Connection::OnDisconnected() {
    Globals& g = w_.g;
    if (Tracing()) Trace("IpDisc");
    w_.Timer2.SetEnabled(false);
    w_.Timer3.SetEnabled(false);
    w_.Timer5.SetEnabled(false);
    if (g.STprg == stprg::kOpen || g.STprg == stprg::kIdle) {
        // The line is gone: release the socket (nothing of it may still arrive),
        // and leave the keys, the caption and the switch flag as an idle window has them.
        IPPort1.SetConnected(false);
        SetSoftKeysConnected(false, 7);
        g.graphicsSwitchSent = 0;
        if (g.localDisconnect != 1) ShowForm7();
        g.STprg = stprg::kIdle;
        if (g.emulation == 0)
            w_.cept.CeptWelcome(0);
        else
            w_.vt.VtWelcome(0);
        SetCaption("&Conn");
    }
    socketFailed = 1;
    waitTicks = 0;
    connectOk = false;
    if (g.STprg != stprg::kOpen && g.STcon != stcon::kFailed) w_.Timer6.SetEnabled(true);
}

// ---- timers --------------------------------------------------------------------

void Connection::OnTimer2() {
    if (w_.g.STprg == stprg::kOpen) {
        if (IPPort1.SetDataToSend("\x85") != 0) ForcedDisconnect();
    } else {
        w_.Timer2.SetEnabled(false);
    }
}

void Connection::OnTimer3() {
    if (Tracing()) Trace("TIMER 3 (" + Str(waitTicks) + ")");
    if (waitTicks > 0) {
        --waitTicks;
        return;
    }
    w_.Timer3.SetEnabled(false);
    w_.Timer6.SetEnabled(true);
}

void Connection::OnTimer7() {
    if (watchdogTicks > 0) {
        --watchdogTicks;
        return;
    }
    w_.Timer7.SetEnabled(false);
    w_.Timer6.SetEnabled(true);
}

void Connection::OnTimer5() {
    ++silenceCount;
    if (silenceCount > 2) {
        w_.Timer5.SetEnabled(false);
        w_.g.localDisconnect = 1;
        Disconnect();
        silenceCount = 0;
        ShowForm7();
    }
}

}  // namespace zuduze
