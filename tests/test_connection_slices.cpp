// Large received blocks decoded in slices between turns of the event loop:
// every byte reaches the decoders once and in order, across emulation
// switches, typed echo and a disconnect, and other events are served between
// slices while the socket holds back what comes next.
#include <limits>
#include <QCoreApplication>
#include <QTest>

#include "screen/screen_config.h"
#include "tests/test_connection_fixture.h"

namespace zuduze::test {
namespace {

// Writes merged into runs per emulation: where the cuts fall is not the point.
using Runs = std::vector<std::pair<int16_t, std::string>>;

Runs Merged(const FakeConnectionHost& h) {
    Runs runs;
    for (const auto& [e, text] : h.writes) {
        if (!runs.empty() && runs.back().first == e)
            runs.back().second += text;
        else
            runs.emplace_back(e, text);
    }
    return runs;
}

std::string Noise(size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (char& c : s) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 16);
        if (c == '\x0c' || c == '\x1b' || c == '\x14') c = '.';  // no marker by chance
    }
    return s;
}

void Pump(Connection& conn) {
    for (int i = 0; i < 100000 && conn.DecoderQueued(); ++i) QCoreApplication::processEvents();
}

// Open line over a fake host, no socket: the blocks are handed in directly.
struct OpenHost {
    explicit OpenHost(int16_t emulation) {
        h.g.emulation = EmulationFromStored(emulation);
        h.g.STprg = stprg::kOpen;
    }
    // The board was asked for the other emulation.
    void SwitchAsked(int16_t target) {
        h.g.nextgraf = BuildScreenConfig(h.g, h.fontSize);
        h.g.nextgraf[2] = static_cast<char>('0' + target);
        h.g.graphicsSwitchSent = 1;
    }
    FakeConnectionHost h;
};

TEST(DataPathSlices, SlicedDecodingWritesWhatAWholeBlockWrites) {
    const std::string page = Noise(20000, 1);
    const std::string vtPage = "\x14\x1b[2J\x1b[1;1H" + Noise(30000, 2);
    struct Stream {
        const char* name;
        int16_t emulation;
        bool switchFirst;  // an emulation change to VT100 was asked before
        std::string bytes;
    };
    const std::vector<Stream> streams = {
        {"one emulation", 0, false, page + page},
        {"switch to VT100 inside", 0, true, page + vtPage},
        {"switch marker at the start", 0, true, vtPage + page},
    };
    struct Cut {
        size_t slice;
        std::vector<size_t> blocks;  // where the stream is cut into blocks
        bool pumpBetween;            // the socket would wait for the queue to empty
    };
    const std::vector<Cut> cuts = {
        {1, {}, true},         {7, {3, 19999, 20011}, true}, {4096, {}, true},
        {4096, {1, 8192, 40000}, false}, {512, {20005}, true}, {65536, {100}, false},
    };
    for (const Stream& s : streams) {
        OpenHost whole(s.emulation);
        whole.h.conn.decodeBudgetMs = std::numeric_limits<int>::max();  // a slow machine must not cut it
        if (s.switchFirst) whole.SwitchAsked(1);
        whole.h.conn.DataArrival(s.bytes);
        ASSERT_FALSE(whole.h.conn.DecoderQueued()) << "without a time limit nothing waits";
        const Runs expected = Merged(whole.h);

        for (const Cut& c : cuts) {
            SCOPED_TRACE(std::string(s.name) + ", slices of " + std::to_string(c.slice) + (c.pumpBetween ? "" : ", no pump") + ", " + std::to_string(c.blocks.size()) + " cuts");
            OpenHost sliced(s.emulation);
            if (s.switchFirst) sliced.SwitchAsked(1);
            sliced.h.conn.decodeBudgetMs = 0;
            sliced.h.conn.adaptSlices = false;
            sliced.h.conn.sliceBytes = c.slice;
            size_t at = 0;
            std::vector<size_t> ends = c.blocks;
            ends.push_back(s.bytes.size());
            for (size_t end : ends) {
                sliced.h.conn.DataArrival(s.bytes.substr(at, end - at));
                at = end;
                if (c.pumpBetween) Pump(sliced.h.conn);
            }
            Pump(sliced.h.conn);
            EXPECT_EQ(Merged(sliced.h), expected);
            EXPECT_EQ(sliced.h.setscreens, whole.h.setscreens);
            EXPECT_EQ(sliced.h.notified, whole.h.notified) << "the message scan sees every byte once";
            EXPECT_FALSE(sliced.h.conn.IPPort1.Held());
        }
    }
}

TEST(DataPathSlices, EventsAreServedBetweenSlicesAndOwnTextQueuesBehind) {
    OpenHost o(0);
    Connection& conn = o.h.conn;
    conn.decodeBudgetMs = 0;
    conn.adaptSlices = false;
    conn.sliceBytes = 1024;
    const std::string block = Noise(64 * 1024, 3);

    conn.DataArrival(block);
    EXPECT_EQ(o.h.writes.size(), 1u) << "the first slice at once";
    EXPECT_TRUE(conn.IPPort1.Held()) << "the socket's next events wait";

    // A key typed while the block is still being drawn: served now, echoed after the block.
    size_t writesWhenServed = 0;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
            writesWhenServed = o.h.writes.size();
            conn.SendBuffered("k");
        },
        Qt::QueuedConnection);
    Pump(conn);
    EXPECT_GT(writesWhenServed, 1u);
    EXPECT_LT(writesWhenServed, o.h.writes.size() - 1) << "not after the last slice";
    EXPECT_EQ(o.h.Written(0), block + "k");
    EXPECT_EQ(o.h.writes.back().second, "k");
    EXPECT_FALSE(conn.IPPort1.Held());

    // Closing the line: what was received is written before the idle screen.
    o.h.writes.clear();
    conn.DataArrival(block);
    ASSERT_TRUE(conn.DecoderQueued());
    o.h.onWelcome = [&] { EXPECT_EQ(o.h.Written(0), block) << "everything before the welcome page"; };
    conn.Disconnect();
    EXPECT_EQ(o.h.welcomes, 1);
    EXPECT_FALSE(conn.DecoderQueued());
    EXPECT_FALSE(conn.IPPort1.Held());
}

// Through the socket: the board's next bytes and its hang-up wait in the
// socket while a large block is decoded, and come after it.
class DataPathSocketSlices : public HostTest {};

TEST_F(DataPathSocketSlices, TheSocketWaitsForTheQueueAndNothingOvertakesIt) {
    board.greeting.clear();
    FakeConnectionHost& h = Start(0);
    OpenLine();
    h.conn.decodeBudgetMs = 0;
    h.conn.adaptSlices = false;
    h.conn.sliceBytes = 4096;
    const std::string first = Noise(200 * 1024, 4), last = "\x0c" "FINE";
    board.server.Send(0, first);
    board.server.Send(0, last);
    board.server.Close(0);
    std::string beforeWelcome;
    h.onWelcome = [&] { beforeWelcome = h.Written(0); };
    ASSERT_TRUE(RunUntil([&] { return h.welcomes > 0; }, 10000));
    EXPECT_TRUE(beforeWelcome == first + last) << beforeWelcome.size() << " bytes before the hang-up was seen";
    EXPECT_GT(h.writes.size(), 10u) << "the block went in slices";
}

}  // namespace
}  // namespace zuduze::test
