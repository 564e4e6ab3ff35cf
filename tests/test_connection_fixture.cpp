// Loopback servers and the step-machine driver for the connection tests.
#include "tests/test_connection_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>

#include "dialogs/controls.h"
#include "dialogs/form13.h"
#include "core/old_runtime.h"

namespace zuduze::test {

LoopServer::LoopServer(const QHostAddress& at) {
    server_.listen(at, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
        while (QTcpSocket* s = server_.nextPendingConnection()) {
            const size_t i = peers_.size();
            peers_.push_back(s);
            received_.emplace_back();
            QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, i] {
                const QByteArray b = s->readAll();
                received_[i].append(b.constData(), static_cast<size_t>(b.size()));
                if (onData) onData(i);
            });
            if (onAccept) onAccept(i);
        }
    });
}

LoopServer::~LoopServer() {
    for (QTcpSocket* s : peers_) {
        s->disconnect();
        s->abort();
    }
}

const std::string& LoopServer::Received(size_t i) const {
    static const std::string none;
    return i < received_.size() ? received_[i] : none;
}

void LoopServer::Send(size_t i, const std::string& bytes) {
    if (QTcpSocket* s = Peer(i)) {
        s->write(bytes.data(), static_cast<qint64>(bytes.size()));
        s->flush();
    }
}

void LoopServer::Close(size_t i) {
    if (QTcpSocket* s = Peer(i)) s->disconnectFromHost();
}

WebHost::WebHost() {
    server.onData = [this](size_t i) {
        const std::string& got = server.Received(i);
        if (requests.size() > i || got.find("\n\n") == std::string::npos) return;
        requests.resize(i + 1);
        requests[i] = got;
        if (hold) return;
        const std::string prefix = "GET /ZorazozOzariz/Park/1326/ip.";
        const std::string ext = got.rfind(prefix, 0) == 0 ? got.substr(prefix.size(), got.find('\n') - prefix.size()) : "";
        const auto page = pages.find(ext);
        server.Send(i, page == pages.end() ? std::string("404") : page->second);
        server.Close(i);
    };
}

BoardPeer::BoardPeer(const QHostAddress& at) : server(at) {
    server.onAccept = [this](size_t i) {
        if (!greeting.empty()) server.Send(i, greeting);
    };
}

void Loopback::Aim(Connection& conn) {
    conn.addressHost = "127.0.0.1:" + std::to_string(web.server.Port());
    conn.boardPort = board.server.Port();
    conn.IPPort1.SetForwardLookup([](const std::string&, IPPort::LookupDone done) { done(""); });
    conn.IPPort1.SetReverseLookup([](const std::string&, IPPort::LookupDone done) { done("localhost"); });
}

bool Loopback::RunUntil(const std::function<bool()>& pred, int ms) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const Driven d = Target();
        if (d.steps && d.steps->Enabled()) d.steps->Tick();
    }
    return true;
}

void Loopback::Settle(int ms) { RunUntil([] { return false; }, ms); }

void Loopback::OpenLine() {
    const Driven d = Target();
    ASSERT_NE(d.conn, nullptr);
    Connection& conn = *d.conn;
    conn.STcon = stcon::kOpen;  // the connected event wakes the step machine: nothing to do
    conn.IPPort1.SetHostAddress("127.0.0.1");
    conn.IPPort1.SetRemotePort(board.server.Port());
    const size_t before = board.server.Accepted();
    conn.IPPort1.SetConnected(true);
    ASSERT_TRUE(RunUntil([&] { return conn.IPPort1.Connected() && board.server.Accepted() > before; }));
    d.g->STprg = stprg::kOpen;
}

void Loopback::Feed(const std::vector<std::string>& blocks) {
    for (const std::string& b : blocks) Target().conn->DataArrival(b);
}

int Loopback::TraceCount(const std::string& piece) const {
    const std::string t = Trace();
    int n = 0;
    for (size_t p = t.find(piece); p != std::string::npos; p = t.find(piece, p + 1)) ++n;
    return n;
}

FakeConnectionHost& HostTest::Start(int16_t emulation) {
    host_ = std::make_unique<FakeConnectionHost>();
    host_->g.emulation = EmulationFromStored(emulation);
    host_->g.debugMode = 1;
    Aim(host_->conn);
    return *host_;
}

Loopback::Driven HostTest::Target() const {
    if (!host_) return {};
    return {&host_->conn, &host_->g, &host_->timer6};
}

TTY& ConnTest::Start(int16_t emulation) {
    TTY& w = Make();
    w.Load(false);
    if (EmulationFromStored(emulation) != w.g.emulation) {
        w.g.nextgraf = std::string("00") + static_cast<char>('0' + emulation) + SingleText(w.WindowFontSize());
        w.Repaint();
    }
    Aim(w.conn);
    w.g.debugMode = -1;
    w.ToggleDebugWindow();
    Pump();
    return w;
}

Loopback::Driven ConnTest::Target() const {
    if (!tty_) return {};
    return {&tty_->conn, &tty_->g, &tty_->Timer6};
}

std::string ConnTest::Trace() const {
    Form13* f = tty_ ? tty_->DebugWindow() : nullptr;
    return f ? f->Text() : std::string();
}

std::string ConnTest::CeptPage() {
    int16_t mode = 8;
    std::string page = "page";
    tty_->DecoderFor(Emulation::Prestel).Write(mode, page);
    return page;
}

std::string ConnTest::VtPage() {
    int16_t mode = 8;
    std::string page = "page";
    tty_->DecoderFor(Emulation::Vt100).Write(mode, page);
    return page;
}

QString ConnTest::Shown(const char* caption) { return AccessKeyRichText(QString::fromLatin1(caption)); }

QString DialogText(QDialog& d) {
    const auto labels = d.findChildren<QLabel*>();
    return labels.isEmpty() ? QString() : labels.first()->text();
}

}  // namespace zuduze::test
