// Connection tests: loopback servers in this process (a web host serving the
// address page, a board peer), a connection wired to them over a fake host or
// a main window, and a driver that pumps events and runs the step machine's ticks by hand.
#pragma once

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/fake_connection_host.h"
#include "tests/tty_fixture.h"

namespace zuduze::test {

// A server on a loopback address that keeps every connection and its bytes.
class LoopServer {
public:
    explicit LoopServer(const QHostAddress& at = QHostAddress::LocalHost);
    ~LoopServer();
    int Port() const { return server_.serverPort(); }
    bool Listening() const { return server_.isListening(); }
    size_t Accepted() const { return peers_.size(); }
    QTcpSocket* Peer(size_t i) const { return i < peers_.size() ? peers_[i] : nullptr; }
    const std::string& Received(size_t i) const;
    // Writes to connection i and pushes the bytes out now.
    void Send(size_t i, const std::string& bytes);
    void Close(size_t i);

    std::function<void(size_t)> onAccept;
    std::function<void(size_t)> onData;

private:
    QTcpServer server_;
    std::vector<QTcpSocket*> peers_;
    std::vector<std::string> received_;
};

// The address-page web host: answers "GET ...ip.EXT" LF LF with pages[EXT],
// then closes, unless told to hold the request unanswered.
class WebHost {
public:
    WebHost();
    LoopServer server;
    std::map<std::string, std::string> pages{{"html", "127.0.0.1\n*EOF*"}, {"txt", "127.0.0.1\n*EOF*"}};
    bool hold = false;
    std::vector<std::string> requests;  // the bytes of each answered or held request
};

// A board peer: greets each connection with `greeting` (if any).
class BoardPeer {
public:
    explicit BoardPeer(const QHostAddress& at = QHostAddress::LocalHost);
    LoopServer server;
    std::string greeting = "\x0c\rBENVENUTI";
    // The bytes the client sent on the last connection.
    std::string Last() const { return server.Accepted() ? server.Received(server.Accepted() - 1) : std::string(); }
};

// The servers here and a driver for the connection a fixture tests.
class Loopback {
protected:
    virtual ~Loopback() = default;
    // Pumps events, running the step timer whenever it is on, until pred holds.
    bool RunUntil(const std::function<bool()>& pred, int ms = 3000);
    // Pumps for a while (ticks included): to see that nothing more happens.
    void Settle(int ms = 100);
    // Connects IPPort1 to the board peer and marks the line open, as the steps would.
    void OpenLine();
    // Hands each block to the data path as the socket would: the next once the decoder queue is empty.
    void Feed(const std::vector<std::string>& blocks);
    virtual std::string Trace() const = 0;
    int TraceCount(const std::string& piece) const;
    // Points the connection at the servers here; no name leaves the process.
    void Aim(Connection& conn);

    WebHost web;
    BoardPeer board;

    // The connection under test, its record and its step timer; null before Start.
    struct Driven {
        Connection* conn = nullptr;
        Globals* g = nullptr;
        Timer* steps = nullptr;
    };
    virtual Driven Target() const = 0;
};

// A connection over a fake host: what it does with the socket, the shared
// record and the timers, and what it asks of the window.
class HostTest : public ::testing::Test, public Loopback {
protected:
    // Emulation set, tracing on, aimed at the servers here.
    FakeConnectionHost& Start(int16_t emulation = 0);
    std::string Trace() const override { return host_ ? host_->trace : std::string(); }
    Driven Target() const override;

    std::unique_ptr<FakeConnectionHost> host_;
};

// A connection in a whole main window: for the dialogs, the widgets and the decoders.
class ConnTest : public TtyTest, public Loopback {
protected:
    // A loaded window whose address page and board are the servers here, with
    // the debug window open so that the trace can be read.
    TTY& Start(int16_t emulation = 0);
    std::string Trace() const override;
    Driven Target() const override;
    // Page text of each decoder (24 rows, no line ends).
    std::string CeptPage();
    std::string VtPage();
    // The caption shown by Command2 for a plain caption.
    static QString Shown(const char* caption);
};

// The text of a test dialog's first label.
QString DialogText(QDialog& d);

}  // namespace zuduze::test
