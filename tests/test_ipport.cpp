// Socket control: connect outcomes, sending, queued whole-block arrival,
// address validation and blocking lookups, against a server on 127.0.0.1.
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "net/ipport.h"

namespace zuduze {
namespace {

// A loopback server that keeps every accepted connection.
struct Server {
    QTcpServer server;
    std::vector<QTcpSocket*> peers;

    Server() {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) peers.push_back(s);
        });
    }
    int Port() const { return server.serverPort(); }
    QTcpSocket* Peer() {
        (void)QTest::qWaitFor([&] { return !peers.empty(); }, 3000);
        return peers.empty() ? nullptr : peers.back();
    }
};

// A port on 127.0.0.1 that nobody listens on.
int FreePort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const int port = s.serverPort();
    s.close();
    return port;
}

// Records every event of the control as a line, and the data blocks.
struct Recorder {
    std::vector<std::string> events;
    std::vector<std::string> blocks;
    int16_t status = -1;
    std::string description;

    explicit Recorder(IPPort& p) {
        p.onConnected = [this](int16_t s, const std::string& d) {
            status = s;
            description = d;
            events.push_back("connected " + std::to_string(s));
        };
        p.onDataArrival = [this](const std::string& t) {
            blocks.push_back(t);
            events.push_back("data " + t);
        };
        p.onDisconnected = [this] { events.push_back("disconnected"); };
        p.onReadyToSend = [this] { events.push_back("ready"); };
    }
    bool Has(const std::string& e) const {
        for (const auto& x : events)
            if (x == e) return true;
        return false;
    }
    bool WaitFor(const std::string& e, int ms = 3000) {
        return QTest::qWaitFor([&] { return Has(e); }, ms);
    }
    std::string AllData() const {
        std::string all;
        for (const auto& b : blocks) all += b;
        return all;
    }
};

// Reverse lookups in tests never leave the process.
void LocalResolvers(IPPort& p, int* forwardCalls = nullptr, int* reverseCalls = nullptr) {
    p.SetForwardLookup([forwardCalls](const std::string&, IPPort::LookupDone done) {
        if (forwardCalls) ++*forwardCalls;
        done("");
    });
    p.SetReverseLookup([reverseCalls](const std::string& a, IPPort::LookupDone done) {
        if (reverseCalls) ++*reverseCalls;
        done("host-" + a);
    });
}

std::string ReadAll(QTcpSocket* s, size_t want, int ms = 3000) {
    std::string got;
    (void)QTest::qWaitFor([&] {
        const QByteArray b = s->readAll();
        got.append(b.constData(), static_cast<size_t>(b.size()));
        return got.size() >= want;
    }, ms);
    return got;
}

class IPPortTest : public ::testing::Test {
protected:
    Server server;
    IPPort port;
    Recorder rec{port};

    void SetUp() override { LocalResolvers(port); }

    // Connects to the server and returns the server side of the connection.
    QTcpSocket* Open() {
        port.SetHostAddress("127.0.0.1");
        port.SetRemotePort(server.Port());
        port.SetConnected(true);
        EXPECT_TRUE(rec.WaitFor("connected 0"));
        return server.Peer();
    }
};

TEST_F(IPPortTest, ConnectReportsStatusZeroFromTheEventLoopThenReadyToSend) {
    port.SetHostAddress("127.0.0.1");
    port.SetRemotePort(server.Port());
    EXPECT_EQ(port.RemotePort(), server.Port());
    port.SetConnected(true);
    EXPECT_TRUE(rec.events.empty()) << "the outcome must arrive as an event, not inside the write";
    EXPECT_FALSE(port.Connected());
    ASSERT_TRUE(rec.WaitFor("ready"));
    EXPECT_EQ(rec.events, (std::vector<std::string>{"connected 0", "ready"}));
    EXPECT_EQ(rec.description, "OK");
    EXPECT_TRUE(port.Connected());
    ASSERT_NE(server.Peer(), nullptr);
}

TEST_F(IPPortTest, FailedConnectsReportNonZeroStatus) {
    struct Case {
        const char* address;
        int remotePort;
        int16_t status;
    };
    const int closed = FreePort();
    const Case cases[] = {
        {"127.0.0.1", closed, kIPPortRefused},
        {"localhost", server.Port(), kIPPortBadAddress},  // a name is not an address
        {"127.0.0.1x", server.Port(), kIPPortBadAddress},
        {"127.0.0.1", 0, kIPPortBadAddress},
        {"127.0.0.1", 70000, kIPPortBadAddress},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.address) + ":" + std::to_string(c.remotePort));
        rec.events.clear();
        port.SetHostAddress(c.address);
        port.SetRemotePort(c.remotePort);
        port.SetConnected(true);
        EXPECT_TRUE(rec.events.empty());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !rec.events.empty(); }, 3000));
        QTest::qWait(20);
        EXPECT_EQ(rec.events, (std::vector<std::string>{"connected " + std::to_string(c.status)}));
        EXPECT_FALSE(port.Connected());
        EXPECT_EQ(port.SetDataToSend("x"), kIPPortNotConnected);
    }
    EXPECT_TRUE(server.peers.empty());
}

TEST_F(IPPortTest, SendsEveryByteAndFailsWithoutAConnection) {
    EXPECT_EQ(port.SetDataToSend("x"), kIPPortNotConnected);  // never opened
    port.SetConnected(false);                                 // closing nothing is fine
    port.SetHostAddress("127.0.0.1");
    port.SetRemotePort(server.Port());
    port.SetConnected(true);
    EXPECT_EQ(port.SetDataToSend("x"), kIPPortNotConnected);  // still connecting
    ASSERT_TRUE(rec.WaitFor("connected 0"));
    QTcpSocket* peer = server.Peer();
    ASSERT_NE(peer, nullptr);

    const std::string bytes = std::string("GET /a\n\n") + '\0' + "\x85\xff\r";
    EXPECT_EQ(port.SetDataToSend(bytes), 0);
    EXPECT_EQ(port.SetDataToSend(""), 0);
    EXPECT_EQ(ReadAll(peer, bytes.size()), bytes);

    // Closing flushes what was queued, then the peer sees the end.
    EXPECT_EQ(port.SetDataToSend("bye"), 0);
    port.SetConnected(false);
    EXPECT_EQ(port.SetDataToSend("x"), kIPPortNotConnected);
    port.SetConnected(false);
    EXPECT_EQ(ReadAll(peer, 3), "bye");
    EXPECT_TRUE(QTest::qWaitFor([&] { return peer->state() == QAbstractSocket::UnconnectedState; }, 3000));
    QTest::qWait(50);
    EXPECT_FALSE(rec.Has("disconnected")) << "a local close raises no disconnected event";
}

TEST_F(IPPortTest, PeerCloseDeliversTheLastBytesThenDisconnectedAndWritesFail) {
    QTcpSocket* peer = Open();
    ASSERT_NE(peer, nullptr);
    peer->write("last words");
    peer->flush();
    peer->disconnectFromHost();
    ASSERT_TRUE(rec.WaitFor("disconnected"));
    EXPECT_EQ(rec.events, (std::vector<std::string>{"connected 0", "ready", "data last words", "disconnected"}));
    EXPECT_FALSE(port.Connected());
    EXPECT_EQ(port.SetDataToSend("x"), kIPPortReset);
    port.SetConnected(false);
    EXPECT_EQ(port.SetDataToSend("x"), kIPPortNotConnected);
}

TEST_F(IPPortTest, ArrivalIsOneBlockOfEverythingAvailable) {
    QTcpSocket* peer = Open();
    ASSERT_NE(peer, nullptr);
    // Three writes land before the program looks: they come as one block.
    for (const char* part : {"abc", "def", "ghi"}) {
        peer->write(part);
        peer->waitForBytesWritten(1000);
    }
    QThread::msleep(50);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rec.AllData().size() >= 9; }, 3000));
    EXPECT_EQ(rec.blocks, (std::vector<std::string>{"abcdefghi"}));
}

TEST_F(IPPortTest, HandlerWithNestedLoopStillReceivesLaterBlocks) {
    QTcpSocket* peer = Open();
    ASSERT_NE(peer, nullptr);
    bool secondInsideFirst = false;
    int depth = 0;
    port.onDataArrival = [&](const std::string& t) {
        rec.blocks.push_back(t);
        if (depth > 0) {
            secondInsideFirst = true;
            return;
        }
        // Like a modal dialog opened by the handler.
        ++depth;
        QTimer::singleShot(10, peer, [peer] { peer->write("second"); });
        (void)QTest::qWaitFor([&] { return secondInsideFirst; }, 3000);
        --depth;
    };
    peer->write("first");
    ASSERT_TRUE(QTest::qWaitFor([&] { return rec.blocks.size() >= 2; }, 5000));
    EXPECT_TRUE(secondInsideFirst);
    EXPECT_EQ(rec.blocks, (std::vector<std::string>{"first", "second"}));
}

TEST_F(IPPortTest, LargeStreamArrivesIntactInBoundedBlocks) {
    QTcpSocket* peer = Open();
    ASSERT_NE(peer, nullptr);
    std::string big(4 * 1024 * 1024, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + (i >> 11));
    peer->write(big.data(), static_cast<qint64>(big.size()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rec.AllData().size() >= big.size(); }, 20000));
    EXPECT_TRUE(rec.AllData() == big);
    for (const auto& b : rec.blocks) EXPECT_LE(b.size(), static_cast<size_t>(IPPort::kReadBufferSize) * 2);
}

TEST(IPPortConnect, ConnectThatHangsEndsAtTheTimeLimit) {
    // A server that accepts nothing, with a full backlog: further connects hang.
    QTcpServer full;
    full.setListenBacklogSize(0);
    ASSERT_TRUE(full.listen(QHostAddress::LocalHost, 0));
    full.pauseAccepting();
    QTcpSocket filler;
    filler.connectToHost(QHostAddress::LocalHost, full.serverPort());
    ASSERT_TRUE(filler.waitForConnected(2000));

    IPPort p;
    LocalResolvers(p);
    Recorder rec(p);
    p.SetConnectTimeLimit(300);
    p.SetHostAddress("127.0.0.1");
    p.SetRemotePort(full.serverPort());
    p.SetConnected(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rec.events.empty(); }, 5000));
    if (rec.status == 0) GTEST_SKIP() << "this kernel accepts past the backlog";
    EXPECT_EQ(rec.events, (std::vector<std::string>{"connected " + std::to_string(kIPPortTimedOut)}));
    EXPECT_FALSE(p.Connected());
    EXPECT_EQ(p.SetDataToSend("x"), kIPPortNotConnected);
}

TEST(IPPortAddress, OnlyLiteralDottedAddressesAreUsedAndNoneIsResolvedForward) {
    struct Case {
        std::string written;
        bool usable;
        std::string kept;
    };
    const Case cases[] = {
        {"127.0.0.1", true, "127.0.0.1"},
        {" 127.0.0.1\r", true, "127.0.0.1"},
        {"\t10.0.0.7\r\n", true, "10.0.0.7"},
        {"255.255.255.255", true, "255.255.255.255"},
        {"127.0.0.1x", false, "127.0.0.1x"},
        {"127.0.0.1 x", false, "127.0.0.1 x"},
        {"256.1.1.1", false, "256.1.1.1"},
        {"1234.1.1.1", false, "1234.1.1.1"},
        {"1.2.3", false, "1.2.3"},
        {"1.2.3.4.5", false, "1.2.3.4.5"},
        {"1..2.3", false, "1..2.3"},
        {"127. 0.0.1", false, "127. 0.0.1"},
        {"-1.2.3.4", false, "-1.2.3.4"},
        {"localhost", false, "localhost"},
        {"manutenzione", false, "manutenzione"},
        {"", false, ""},
        {"\r\n", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("[" + c.written + "]");
        IPPort p;
        int forward = 0, reverse = 0;
        LocalResolvers(p, &forward, &reverse);
        EXPECT_EQ(p.SetHostAddress(c.written), c.usable);
        EXPECT_EQ(IsDottedIPv4(TrimAddressText(c.written)), c.usable);
        EXPECT_EQ(p.HostAddress(), c.kept);
        EXPECT_EQ(forward, 0);
        EXPECT_EQ(reverse, c.usable ? 1 : 0);
        EXPECT_EQ(p.HostName(), c.usable ? "host-" + c.kept : "");
    }
}

TEST(IPPortLookup, ForwardLookupResultsThroughTheSeam) {
    struct Case {
        std::string name;
        std::string answer;  // what the resolver says; "never" = no answer at all
        std::string address;
        int calls;
    };
    const Case cases[] = {
        {"board.invalid", "10.1.2.3", "10.1.2.3", 1},
        {"board.invalid", "", "", 1},                   // the name server failed
        {"board.invalid", "not-an-address", "", 1},
        {"board.invalid", "::1", "", 1},                // only IPv4 is usable
        {"board.invalid", "never", "", 1},              // the time limit ends the wait
        {" 127.0.0.1\r\n", "10.9.9.9", "127.0.0.1", 0},  // a literal needs no lookup
        {"", "10.9.9.9", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("[" + c.name + "] -> " + c.answer);
        IPPort p;
        p.SetLookupTimeLimit(100);
        int calls = 0;
        p.SetForwardLookup([&](const std::string&, IPPort::LookupDone done) {
            ++calls;
            if (c.answer != "never") done(c.answer);
        });
        p.SetHostName(c.name);
        EXPECT_EQ(p.HostAddress(), c.address);
        EXPECT_EQ(calls, c.calls);
        // The failure form the program tests: no leading digit.
        EXPECT_EQ(!p.HostAddress().empty() && p.HostAddress()[0] >= '1' && p.HostAddress()[0] <= '9',
                  !c.address.empty());
    }
}

TEST(IPPortLookup, DefaultResolverFindsLocalhost) {
    IPPort p;
    p.SetHostName("localhost");
    EXPECT_EQ(p.HostAddress(), "127.0.0.1");
    EXPECT_EQ(p.HostName(), "localhost");
}

TEST_F(IPPortTest, HeldEventsWaitInOrderWhileTheSenderIsSlowedDown) {
    QTcpSocket* peer = Open();
    ASSERT_NE(peer, nullptr);
    ASSERT_TRUE(rec.WaitFor("ready"));
    rec.events.clear();
    port.SetHeld(true);
    // More than the socket's buffers and the kernel's take.
    std::string big(16 * 1024 * 1024, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 13 + (i >> 9));
    peer->write(big.data(), static_cast<qint64>(big.size()));
    peer->disconnectFromHost();
    QTest::qWait(300);
    EXPECT_TRUE(rec.events.empty());
    EXPECT_GT(peer->bytesToWrite(), 0) << "the board has to wait";
    port.SetHeld(false);
    ASSERT_TRUE(rec.WaitFor("disconnected", 20000));
    EXPECT_TRUE(rec.AllData() == big);
    EXPECT_EQ(rec.events.back(), "disconnected");
}

TEST_F(IPPortTest, EventsWaitWhileALookupBlocks) {
    QTcpSocket* peer = Open();
    ASSERT_NE(peer, nullptr);
    ASSERT_TRUE(rec.WaitFor("ready"));
    rec.events.clear();

    bool timerRan = false;
    std::vector<std::string> seenDuringLookup;
    port.SetForwardLookup([&](const std::string&, IPPort::LookupDone done) {
        // While the lookup runs, the peer talks and hangs up.
        peer->write("during lookup");
        peer->flush();
        QTimer::singleShot(50, [peer] { peer->disconnectFromHost(); });
        QTimer::singleShot(150, [&] {
            timerRan = true;  // the rest of the program keeps running
            seenDuringLookup = rec.events;
        });
        QTimer::singleShot(250, [done] { done("10.0.0.7"); });
    });
    port.SetHostName("slow.invalid");
    EXPECT_TRUE(timerRan);
    EXPECT_TRUE(seenDuringLookup.empty());
    EXPECT_TRUE(rec.events.empty()) << "nothing is delivered inside the write either";
    EXPECT_EQ(port.HostAddress(), "10.0.0.7");
    ASSERT_TRUE(rec.WaitFor("disconnected"));
    EXPECT_EQ(rec.events, (std::vector<std::string>{"data during lookup", "disconnected"}));
}

TEST_F(IPPortTest, ReverseLookupBlocksTooAndALateAnswerIsDropped) {
    port.SetLookupTimeLimit(100);
    IPPort::LookupDone late;
    port.SetReverseLookup([&](const std::string&, IPPort::LookupDone done) { late = done; });
    EXPECT_TRUE(port.SetHostAddress("127.0.0.1"));
    EXPECT_EQ(port.HostName(), "");
    ASSERT_TRUE(late);
    late("too.late");
    EXPECT_EQ(port.HostName(), "");
    EXPECT_EQ(port.HostAddress(), "127.0.0.1");
}

}  // namespace
}  // namespace zuduze
