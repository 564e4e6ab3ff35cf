// The socket control IPPort1 over QTcpSocket and QHostInfo: blocking lookups
// in a nested event loop, one queued event at a time.
#include "net/ipport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QHostInfo>
#include <QTcpSocket>
#include <algorithm>
#include <memory>

namespace zuduze {

namespace {

// Above this much unsent data a drained backlog is announced again.
constexpr qint64 kBacklogMark = 64 * 1024;
// A closing socket that the peer never lets go is aborted after this time.
constexpr int kCloseGraceMs = 5000;
constexpr size_t kMaxHostNameLength = 255;

bool IsAddressBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The four parts of a dotted address, or false.
bool ParseDottedIPv4(const std::string& text, quint32* out) {
    quint32 value = 0;
    int parts = 0;
    size_t i = 0;
    while (parts < 4) {
        int digits = 0, part = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 4) {
            part = part * 10 + (text[i] - '0');
            ++digits;
            ++i;
        }
        if (digits == 0 || digits > 3 || part > 255) return false;
        value = (value << 8) | static_cast<quint32>(part);
        ++parts;
        if (parts < 4) {
            if (i >= text.size() || text[i] != '.') return false;
            ++i;
        }
    }
    if (i != text.size()) return false;
    if (out) *out = value;
    return true;
}

}  // namespace

bool IsDottedIPv4(const std::string& text) { return ParseDottedIPv4(text, nullptr); }

std::string TrimAddressText(const std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && IsAddressBlank(text[b])) ++b;
    while (e > b && IsAddressBlank(text[e - 1])) --e;
    return text.substr(b, e - b);
}

IPPort::Lookup IPPort::DefaultForwardLookup() {
    return [](const std::string& name, LookupDone done) {
        QHostInfo::lookupHost(QString::fromStdString(name), QCoreApplication::instance(),
                              [done](const QHostInfo& info) {
                                  if (info.error() == QHostInfo::NoError) {
                                      for (const QHostAddress& a : info.addresses()) {
                                          if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                                              done(a.toString().toStdString());
                                              return;
                                          }
                                      }
                                  }
                                  done("");
                              });
    };
}

IPPort::Lookup IPPort::DefaultReverseLookup() {
    return [](const std::string& address, LookupDone done) {
        QHostInfo::lookupHost(QString::fromStdString(address), QCoreApplication::instance(),
                              [done](const QHostInfo& info) {
                                  done(info.error() == QHostInfo::NoError ? info.hostName().toStdString()
                                                                          : std::string());
                              });
    };
}

IPPort::IPPort(QObject* parent)
    : QObject(parent), forward_(DefaultForwardLookup()), reverse_(DefaultReverseLookup()) {
    connectTimer_.setSingleShot(true);
    connect(&connectTimer_, &QTimer::timeout, this, [this] {
        if (connecting_) ConnectFailed(kIPPortTimedOut, "Connection timed out");
    });
}

IPPort::~IPPort() {
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
    }
}

// ---- lookups ---------------------------------------------------------------

std::string IPPort::RunLookup(const Lookup& lookup, const std::string& query) {
    struct Pending {
        bool done = false;
        std::string answer;
        QPointer<QEventLoop> loop;
    };
    auto pending = std::make_shared<Pending>();
    QEventLoop loop;
    pending->loop = &loop;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);

    ++blocking_;
    if (lookup) {
        lookup(query, [pending](const std::string& answer) {
            if (pending->done) return;
            pending->done = true;
            pending->answer = answer;
            if (pending->loop) pending->loop->quit();
        });
    } else {
        pending->done = true;
    }
    if (!pending->done) {
        limit.start(lookupLimitMs_);
        loop.exec();
    }
    const bool answered = pending->done;
    pending->done = true;  // an answer after the time limit is dropped
    pending->loop = nullptr;
    --blocking_;
    // What happened meanwhile is delivered now, from the event loop.
    if (blocking_ == 0 && !held_ && !queue_.empty()) ScheduleDrain();
    return answered ? pending->answer : std::string();
}

void IPPort::SetHostName(const std::string& name) {
    const std::string n = TrimAddressText(name);
    hostName_ = n;
    hostAddress_.clear();
    addressUsable_ = false;
    if (IsDottedIPv4(n)) {
        hostAddress_ = n;
        addressUsable_ = true;
        return;
    }
    if (n.empty() || n.size() > kMaxHostNameLength) return;
    const std::string answer = TrimAddressText(RunLookup(forward_, n));
    if (IsDottedIPv4(answer)) {
        hostAddress_ = answer;
        addressUsable_ = true;
    }
}

bool IPPort::SetHostAddress(const std::string& address) {
    hostAddress_ = TrimAddressText(address);
    addressUsable_ = IsDottedIPv4(hostAddress_);
    hostName_.clear();
    // A text that is not a literal address is never handed to a resolver: it
    // could be any name read off the network.
    if (!addressUsable_) return false;
    std::string name = RunLookup(reverse_, hostAddress_);
    if (name.size() > kMaxHostNameLength) name.resize(kMaxHostNameLength);
    hostName_ = name;
    return true;
}

// ---- connection ------------------------------------------------------------

void IPPort::SetConnected(bool on) {
    DropSocket();
    if (!on) return;
    quint32 ip = 0;
    if (!addressUsable_ || !ParseDottedIPv4(hostAddress_, &ip)) {
        Enqueue({Kind::Connected, kIPPortBadAddress, "Invalid address"});
        return;
    }
    if (remotePort_ < 1 || remotePort_ > 65535) {
        Enqueue({Kind::Connected, kIPPortBadAddress, "Invalid port"});
        return;
    }
    auto* s = new QTcpSocket(this);
    socket_ = s;
    s->setReadBufferSize(kReadBufferSize);
    connect(s, &QTcpSocket::connected, this, &IPPort::OnSocketConnected);
    connect(s, &QTcpSocket::readyRead, this, &IPPort::OnSocketReadyRead);
    connect(s, &QTcpSocket::errorOccurred, this, &IPPort::OnSocketError);
    connect(s, &QTcpSocket::disconnected, this, &IPPort::OnSocketDisconnected);
    connect(s, &QTcpSocket::bytesWritten, this, &IPPort::OnBytesWritten);
    connecting_ = true;
    connectTimer_.start(connectLimitMs_);
    // An immediate failure may be signalled from inside this call; the
    // handlers only queue events, so nothing reaches the program before we return.
    s->connectToHost(QHostAddress(ip), static_cast<quint16>(remotePort_));
}

bool IPPort::Connected() const {
    return open_ && !peerClosed_ && socket_ && socket_->state() == QAbstractSocket::ConnectedState;
}

void IPPort::DropSocket() {
    connectTimer_.stop();
    queue_.clear();
    leftover_.clear();
    connecting_ = open_ = peerClosed_ = dataQueued_ = backlogged_ = false;
    QTcpSocket* s = socket_;
    socket_ = nullptr;
    if (!s) return;
    s->disconnect(this);
    if (s->state() == QAbstractSocket::ConnectedState) s->disconnectFromHost();
    if (s->state() == QAbstractSocket::UnconnectedState) {
        s->deleteLater();
        return;
    }
    if (s->state() != QAbstractSocket::ClosingState) {
        s->abort();  // still looking up or connecting
        s->deleteLater();
        return;
    }
    // Let the queued bytes go out, but not forever.
    connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    QTimer::singleShot(kCloseGraceMs, s, [s] {
        s->abort();
        s->deleteLater();
    });
}

void IPPort::ConnectFailed(int16_t status, const std::string& description) {
    connectTimer_.stop();
    connecting_ = false;
    open_ = false;
    if (QTcpSocket* s = socket_) {
        socket_ = nullptr;
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
    Enqueue({Kind::Connected, status, description});
}

int IPPort::SetDataToSend(const std::string& bytes) {
    if (peerClosed_) return kIPPortReset;
    if (!socket_ || !open_) return kIPPortNotConnected;
    if (socket_->state() != QAbstractSocket::ConnectedState) return kIPPortReset;
    if (socket_->bytesToWrite() + static_cast<qint64>(bytes.size()) > kMaxPendingWrite) return kIPPortTimedOut;
    if (bytes.empty()) return 0;
    const qint64 n = socket_->write(bytes.data(), static_cast<qint64>(bytes.size()));
    if (n != static_cast<qint64>(bytes.size())) return kIPPortReset;
    if (socket_->bytesToWrite() > kBacklogMark) backlogged_ = true;
    return 0;
}

int64_t IPPort::Unsent() const { return socket_ ? socket_->bytesToWrite() : 0; }

// ---- socket signals: they only queue ----------------------------------------

void IPPort::OnSocketConnected() {
    if (!connecting_) return;
    connectTimer_.stop();
    connecting_ = false;
    open_ = true;
    Enqueue({Kind::Connected, 0, "OK"});
    Enqueue({Kind::ReadyToSend, 0, {}});
}

void IPPort::OnSocketReadyRead() {
    if (dataQueued_) return;
    dataQueued_ = true;
    Enqueue({Kind::Data, 0, {}});
}

void IPPort::OnSocketError() {
    if (!socket_) return;
    const QAbstractSocket::SocketError error = socket_->error();
    if (connecting_) {
        int16_t status = kIPPortBadAddress;
        if (error == QAbstractSocket::ConnectionRefusedError) status = kIPPortRefused;
        else if (error == QAbstractSocket::SocketTimeoutError) status = kIPPortTimedOut;
        else if (error == QAbstractSocket::RemoteHostClosedError) status = kIPPortReset;
        ConnectFailed(status, socket_->errorString().toStdString());
        return;
    }
    // A reset may leave the socket closed without a disconnected signal.
    if (socket_->state() == QAbstractSocket::UnconnectedState) OnSocketDisconnected();
}

void IPPort::OnSocketDisconnected() {
    if (!socket_ || connecting_) return;
    // Bytes that came just before the close still reach the program, first.
    const QByteArray rest = socket_->readAll();
    leftover_.append(rest.constData(), static_cast<size_t>(rest.size()));
    if (!leftover_.empty() && !dataQueued_) {
        dataQueued_ = true;
        Enqueue({Kind::Data, 0, {}});
    }
    if (open_ && !peerClosed_) {
        peerClosed_ = true;
        Enqueue({Kind::Disconnected, 0, {}});
    }
}

void IPPort::OnBytesWritten() {
    if (backlogged_ && socket_ && socket_->bytesToWrite() == 0) {
        backlogged_ = false;
        Enqueue({Kind::ReadyToSend, 0, {}});
    }
}

std::string IPPort::TakeAvailable() {
    std::string out = std::move(leftover_);
    leftover_.clear();
    if (socket_) {
        // Straight into the string: no QByteArray in between to copy from.
        for (qint64 avail = socket_->bytesAvailable(); avail > 0; avail = socket_->bytesAvailable()) {
            const size_t at = out.size();
            out.resize(at + static_cast<size_t>(avail));
            const qint64 got = socket_->read(out.data() + at, avail);
            out.resize(at + static_cast<size_t>(std::max<qint64>(got, 0)));
            if (got <= 0) break;
        }
    }
    return out;
}

// ---- delivery ----------------------------------------------------------------

void IPPort::Enqueue(Event e) {
    queue_.push_back(std::move(e));
    ScheduleDrain();
}

void IPPort::ScheduleDrain() {
    if (drainScheduled_) return;
    drainScheduled_ = true;
    QMetaObject::invokeMethod(this, &IPPort::Drain, Qt::QueuedConnection);
}

void IPPort::SetHeld(bool held) {
    held_ = held;
    if (!held_ && blocking_ == 0 && !queue_.empty()) ScheduleDrain();
}

void IPPort::Drain() {
    drainScheduled_ = false;
    if (blocking_ > 0 || held_ || queue_.empty()) return;
    Event e = std::move(queue_.front());
    queue_.pop_front();
    if (e.kind == Kind::Data) {
        dataQueued_ = false;
        e.text = TakeAvailable();
    }
    // Scheduled before the handler runs, so a nested loop inside it gets the rest.
    if (!queue_.empty()) ScheduleDrain();
    switch (e.kind) {
    case Kind::Connected:
        if (auto cb = onConnected) cb(e.status, e.text);
        break;
    case Kind::Data:
        if (e.text.empty()) break;
        if (auto cb = onDataArrival) cb(e.text);
        break;
    case Kind::Disconnected:
        if (auto cb = onDisconnected) cb();
        break;
    case Kind::ReadyToSend:
        if (auto cb = onReadyToSend) cb();
        break;
    }
}

}  // namespace zuduze
