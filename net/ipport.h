// The socket control IPPort1: one TCP connection over Qt Network with blocking
// name lookups, a property-style interface and events delivered from queued
// calls, which the program can hold back while it is busy.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

class QTcpSocket;

namespace zuduze {

// Error numbers of the control. The program treats exactly these five as
// socket failures; they are also the non-zero statuses of the connected event.
enum IPPortError : int {
    kIPPortNotConnected = 25055,  // no connection (never opened, closed, or still connecting)
    kIPPortRefused = 25061,       // the peer refused the connect
    kIPPortReset = 25062,         // the peer or the network closed or reset the connection
    kIPPortBadAddress = 26065,    // no usable address or port, host or network unreachable
    kIPPortTimedOut = 26066,      // the connect took too long, or the peer stopped reading
};

// True when `text` is exactly a dotted IPv4 address: four decimal parts of
// one to three digits, each 0 to 255. Nothing else is accepted.
bool IsDottedIPv4(const std::string& text);

// `text` without blanks, tabs, CR and LF at either end.
std::string TrimAddressText(const std::string& text);

class IPPort : public QObject {
    Q_OBJECT
public:
    // A lookup gets its query and a completion to call once, now or later,
    // with the answer: a dotted address (forward) or a host name (reverse);
    // "" means the lookup failed. Answers after the time limit are dropped.
    using LookupDone = std::function<void(const std::string& answer)>;
    using Lookup = std::function<void(const std::string& query, LookupDone done)>;

    explicit IPPort(QObject* parent = nullptr);
    ~IPPort() override;

    // Host name. Writing looks the name up forward and returns only when the
    // lookup has ended: a nested event loop keeps the window painting, but
    // none of this control's events is delivered before the call returns
    // (they wait and follow from queued calls). Afterwards HostAddress() holds
    // the first IPv4 address found, or "" when the lookup failed. A dotted
    // address written here is taken as it is, without a lookup.
    void SetHostName(const std::string& name);
    // The name last written, or the name found by the last reverse lookup
    // ("" when that failed).
    const std::string& HostName() const { return hostName_; }

    // Host address. Writing takes the text without surrounding blanks and line
    // ends; if that is a dotted IPv4 address it is looked up backwards (blocking
    // as above) and HostName() receives the name found; anything else is kept
    // as written but never looked up, and the next connect fails. Returns true
    // when the address is usable.
    bool SetHostAddress(const std::string& address);
    // The address the next connect goes to; "" after a failed forward lookup.
    const std::string& HostAddress() const { return hostAddress_; }

    // Remote port of the next connect (1..65535; anything else fails the connect).
    void SetRemotePort(int32_t port) { remotePort_ = port; }
    int32_t RemotePort() const { return remotePort_; }

    // Connected. true closes any previous connection and starts a connect to
    // HostAddress():RemotePort(); it returns at once and the outcome arrives as
    // the connected event (status 0, or an error number on refusal, an unusable
    // address or the time limit). false closes the connection, gracefully,
    // without error and without a disconnected event, also when nothing is open;
    // events of the closed connection that were still waiting are dropped.
    void SetConnected(bool on);
    bool Connected() const;

    // Data to send: queues all bytes for sending. Returns 0, or the error
    // number when there is no open connection (kIPPortNotConnected), it was
    // closed by the peer (kIPPortReset), or the peer has stopped reading and
    // too much is waiting (kIPPortTimedOut). Nothing is queued on error.
    int SetDataToSend(const std::string& bytes);
    // Bytes written but not yet taken by the network.
    int64_t Unsent() const;

    // Events. Each is called from a queued call of the event loop, never from
    // inside a property write, one event per call, in the order they happened.
    // A handler may run a nested loop (a modal dialog): later events are
    // delivered inside it.
    std::function<void(int16_t status, const std::string& description)> onConnected;
    // One block: every byte that was available when the call ran.
    std::function<void(const std::string& text)> onDataArrival;
    // The peer or the network closed an open connection.
    std::function<void()> onDisconnected;
    // The connection can take data: after each successful connect, and after
    // a large backlog of sent data has drained.
    std::function<void()> onReadyToSend;

    // Held, the control delivers no event: they wait, in order, and received
    // bytes stay in the socket, so a board faster than the program is slowed
    // down instead of piling up. Releasing delivers what waited.
    void SetHeld(bool held);
    bool Held() const { return held_; }

    // Resolver seam; the defaults use QHostInfo.
    void SetForwardLookup(Lookup lookup) { forward_ = std::move(lookup); }
    void SetReverseLookup(Lookup lookup) { reverse_ = std::move(lookup); }
    static Lookup DefaultForwardLookup();
    static Lookup DefaultReverseLookup();

    // Time limits in milliseconds.
    void SetLookupTimeLimit(int ms) { lookupLimitMs_ = ms; }
    void SetConnectTimeLimit(int ms) { connectLimitMs_ = ms; }
    static constexpr int kDefaultLookupTimeLimitMs = 20000;
    static constexpr int kDefaultConnectTimeLimitMs = 30000;

    // Bytes read from the socket per read call at most, and how much unsent
    // data may wait before a write fails.
    static constexpr qint64 kReadBufferSize = 256 * 1024;
    static constexpr qint64 kMaxPendingWrite = 4 * 1024 * 1024;

private:
    enum class Kind { Connected, Data, Disconnected, ReadyToSend };
    struct Event {
        Kind kind;
        int16_t status = 0;
        std::string text;
    };

    std::string RunLookup(const Lookup& lookup, const std::string& query);
    void Enqueue(Event e);
    void ScheduleDrain();
    void Drain();
    void DropSocket();
    void ConnectFailed(int16_t status, const std::string& description);
    void OnSocketConnected();
    void OnSocketReadyRead();
    void OnSocketError();
    void OnSocketDisconnected();
    void OnBytesWritten();
    std::string TakeAvailable();

    std::string hostName_;
    std::string hostAddress_;
    bool addressUsable_ = false;
    int32_t remotePort_ = 0;

    QPointer<QTcpSocket> socket_;
    bool connecting_ = false;   // a connect is running, no connected event yet
    bool open_ = false;         // the connected event with status 0 was queued
    bool peerClosed_ = false;   // the disconnected event was queued
    bool dataQueued_ = false;   // a data event waits in the queue
    bool backlogged_ = false;   // unsent data passed the backlog mark
    std::string leftover_;      // bytes read at the peer's close, not yet delivered
    QTimer connectTimer_;

    std::deque<Event> queue_;
    bool drainScheduled_ = false;
    int blocking_ = 0;          // nesting depth of blocking lookups
    bool held_ = false;

    Lookup forward_;
    Lookup reverse_;
    int lookupLimitMs_ = kDefaultLookupTimeLimitMs;
    int connectLimitMs_ = kDefaultConnectTimeLimitMs;
};

}  // namespace zuduze
