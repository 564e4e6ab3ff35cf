// The address-page web host setting and the address-page reader: the marker,
// the trimming of the character before it, and the cap on page text.
#include "tests/test_connection_fixture.h"

namespace zuduze::test {
namespace {

TEST(AddressHost, HostAndPortOfTheSetting) {
    struct Case {
        const char* setting;
        const char* host;
        int32_t port;
    };
    const Case cases[] = {
        {"127.0.0.1:8080", "127.0.0.1", 8080},
        {"localhost", "localhost", 80},
        {"pagine.example:65535", "pagine.example", 65535},
        {"host:0", "host", 0},
        {"host:65536", "host", 0},
        {"host:8o", "host", 0},
        {"host:", "host", 0},
        {"", "", 80},
    };
    for (const Case& c : cases) {
        std::string host;
        int32_t port = -1;
        SplitAddressHost(c.setting, &host, &port);
        EXPECT_EQ(host, c.host) << c.setting;
        EXPECT_EQ(port, c.port) << c.setting;
    }
}

using AddressTest = HostTest;

TEST_F(AddressTest, ReaderKeepsTheTextBeforeTheMarkerLessOneCharacter) {
    struct Case {
        std::vector<std::string> blocks;
        std::string address;
        bool complete;
    };
    const Case cases[] = {
        {{"127.0.0.1\n*EOF*"}, "127.0.0.1", true},
        {{"127.0.0.1\r\n*EOF*"}, "127.0.0.1\r", true},  // the socket control takes the CR off
        {{"  10.0.0.7\n*EOF*\nresto"}, "  10.0.0.7", true},
        {{"10.0.0.7", "\n*E", "OF*"}, "10.0.0.7", true},
        {{"10.0.0.8\n", "*", "E", "O", "F", "*"}, "10.0.0.8", true},  // a byte at a time
        {{"10.0.0.9\n*EOF", "*"}, "10.0.0.9", true},
        {{"x*EOF*"}, "", true},
        {{"*EOF*"}, "*EOF*", true},  // the marker first: nothing is cut
        {{"127.0.0.1\n"}, "127.0.0.1\n", false},
    };
    FakeConnectionHost& h = Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blocks.front());
        h.conn.boardAddress.clear();
        h.g.STprg = stprg::kReadingPage;
        h.timer6.SetEnabled(false);
        for (const std::string& b : c.blocks) {
            h.conn.scanBuffer = "prima";
            h.conn.switchRemainder = "resto";
            h.conn.DataArrival(b);
            EXPECT_TRUE(h.conn.scanBuffer.empty());
            EXPECT_TRUE(h.conn.switchRemainder.empty());
        }
        EXPECT_EQ(h.conn.boardAddress, c.address);
        EXPECT_EQ(h.g.STprg, c.complete ? stprg::kConnecting : stprg::kReadingPage);
        EXPECT_EQ(h.timer6.Enabled(), c.complete);
    }
    EXPECT_TRUE(h.writes.empty()) << "page text never reaches a decoder";
}

TEST_F(AddressTest, PageTextStopsAt64KB) {
    FakeConnectionHost& h = Start();
    h.g.STprg = stprg::kReadingPage;
    const std::string block(10000, '7');
    for (int i = 0; i < 6; ++i) h.conn.DataArrival(block);
    EXPECT_EQ(h.g.STprg, stprg::kReadingPage);
    h.conn.DataArrival(block + "\n*EOF*");
    EXPECT_EQ(h.conn.boardAddress.size(), Connection::kMaxPageText);
    EXPECT_EQ(h.g.STprg, stprg::kConnecting) << "judged at once, without the marker";
    EXPECT_TRUE(h.timer6.Enabled());
    h.conn.DataArrival(block);
    EXPECT_EQ(h.conn.boardAddress.size(), Connection::kMaxPageText) << "later text is dropped";
}

}  // namespace
}  // namespace zuduze::test
