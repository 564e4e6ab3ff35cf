// Large received blocks decoded in slices between turns of the event loop:
// every byte reaches the decoders once and in order, across emulation
// switches, typed echo and a disconnect, and other events are served between
// slices while the socket holds back what comes next.
#include <limits>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/keymap.h"
#include "core/old_runtime.h"
#include "dialogs/form14.h"
#include "screen/screen_config.h"
#include "tests/test_connection_fixture.h"
#include "tests/test_dialogs_util.h"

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

// A whole window, the line open without a socket, a received block written
// in small slices with a turn of the event loop after each.
class SlicedWindowTest : public TtyTest {
protected:
    TTY& Open(int16_t emulation = 0) {
        TTY& w = Make();
        w.Load(false);
        if (EmulationFromStored(emulation) != w.g.emulation) {
            w.g.nextgraf = std::string("00") + static_cast<char>('0' + emulation) + SingleText(w.WindowFontSize());
            w.Repaint();
        }
        w.g.STprg = stprg::kOpen;
        w.conn.decodeBudgetMs = 0;
        w.conn.adaptSlices = false;
        w.conn.sliceBytes = 512;
        w.keys.sendAtOnce = [](const std::string&) { return true; };
        return w;
    }
    std::string Page() {
        int16_t mode = 8;
        std::string page = "page";
        tty_->DecoderWrite(mode, page);
        return page;
    }
    // A page's worth of text many times over, in lines that do not match the
    // rows: a stray carriage return in the middle moves everything after it.
    static std::string LongPage() {
        std::string s = "\f";
        for (int i = 0; s.size() < 6700; ++i) s += "riga " + std::to_string(i) + " " + std::string(static_cast<size_t>(i % 29), 'x');
        return s;
    }
};

// Local echo goes behind the received text still queued, whatever its source.
TEST_F(SlicedWindowTest, EveryEchoWaitsForTheReceivedTextBeforeIt) {
    struct Case {
        const char* what;
        std::string echo;  // what reaches the screen
        std::function<void(TTY&)> act;
    };
    const std::string upload = Dir() + "/testo.txt";
    WriteBytes(upload, "AB");
    const Case cases[] = {
        {"INVIO", "\r", [](TTY& w) { w.keys.SoftKeyClick(7); }},
        {"Correz.", "\b \b",
         [](TTY& w) {
             w.conn.sendBuffer = "q";
             w.keys.SoftKeyClick(5);
         }},
        {"typed key", "k", [](TTY& w) { w.keys.KeyPress('k'); }},
        {"send-text window", "AB",
         [&](TTY& w) {
             Form14 f(w);
             f.send = [&w](const std::string&) {
                 QTimer::singleShot(1, [&w] { w.g.sendTextStop = 0; });  // the board answers
                 return 0;
             };
             f.forcedDisconnect = [] { ADD_FAILURE() << "no failure expected"; };
             const QFileInfo fi(QString::fromStdString(upload));
             f.DirChange(fi.absolutePath());
             f.FileClick(fi.fileName());
             f.Command2->click();
         }},
    };
    const std::string block = LongPage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TTY& w = Open();
        std::string whole = block + c.echo;
        int16_t mode = 0;
        w.DecoderWrite(mode, whole);
        const std::string expected = Page();

        w.conn.DataArrival(block);
        ASSERT_TRUE(w.conn.DecoderQueued());
        bool acted = false;
        QMetaObject::invokeMethod(
            &w, [&] { c.act(w), acted = true; }, Qt::QueuedConnection);
        for (int i = 0; i < 100000 && (w.conn.DecoderQueued() || !acted); ++i) QCoreApplication::processEvents();
        ASSERT_TRUE(acted);
        EXPECT_EQ(Page(), expected);
        tty_.reset();
    }
}

// A private-message marker and its tag inside one received block are found
// wherever the slices cut the block.
TEST_F(SlicedWindowTest, MessageScanSeesEachBlockWhole) {
    struct Case {
        int16_t emulation;
        std::string marker;
        size_t at;  // where the marker starts in a 4000-byte block
    };
    const Case cases[] = {
        {0, "\x1e\x0b", 510}, {0, "\x1e\x0b", 511}, {0, "\x1e\x0b", 1023}, {0, "\x1e\x0b", 100},
        {1, "\x1b[24;1H", 508}, {1, "\x1b[24;1H", 1022}, {1, "\x1b[24;1H", 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.emulation) + " at " + std::to_string(c.at));
        TTY& w = Open(c.emulation);
        w.g.frontMode = 2;
        int raised = 0;
        w.notify.bringToFront = [&] { ++raised; };
        std::string block(4000, 'a');
        block.replace(c.at, c.marker.size() + 4, c.marker + "Prem");
        w.conn.DataArrival(block);
        for (int i = 0; i < 100000 && w.conn.DecoderQueued(); ++i) QCoreApplication::processEvents();
        EXPECT_EQ(raised, 1);
        tty_.reset();
    }
}

// The memo, the picture and the exported page take the page the received
// blocks left, never a page half drawn from a block still queued.
TEST_F(SlicedWindowTest, CapturesFinishTheQueueFirst) {
    for (const char key : {'M', 'F', 'E'}) {
        const bool picture = key == 'F';
        SCOPED_TRACE(std::string(1, key));
        TTY& w = Open();
        const std::string first = "\f" + std::string(960, 'O'), next = "\f" + std::string(959, 'N') + "Z";
        w.conn.DataArrival(first);
        for (int i = 0; i < 100000 && w.conn.DecoderQueued(); ++i) QCoreApplication::processEvents();
        w.conn.DataArrival(next);
        ASSERT_TRUE(w.conn.DecoderQueued());
        w.keys.KeyDown(vk::Alt, 0);
        w.keys.KeyDown(key, 5);
        EXPECT_FALSE(w.conn.DecoderQueued());
        const std::string page = Page();
        EXPECT_EQ(page, std::string(959, 'N') + "Z");
        if (picture) {
            const QStringList saved = QDir(QString::fromStdString(Dir())).entryList({"zuduze-*.png"});
            ASSERT_EQ(saved.size(), 1);
            const QImage back(QString::fromStdString(Dir()) + "/" + saved[0]);
            EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), w.PagePicture().convertToFormat(QImage::Format_RGB32));
            QFile::remove(QString::fromStdString(Dir()) + "/" + saved[0]);
        } else if (key == 'E') {
            const QStringList saved = QDir(QString::fromStdString(Dir())).entryList({"zuduze-*.tti"});
            ASSERT_EQ(saved.size(), 1);
            QFile tti(QString::fromStdString(Dir()) + "/" + saved[0]);
            ASSERT_TRUE(tti.open(QIODevice::ReadOnly));
            const std::string text = tti.readAll().toStdString();
            EXPECT_NE(text.find(std::string(40, 'N')), std::string::npos);
            EXPECT_EQ(text.find(std::string(40, 'O')), std::string::npos) << "no row of the old page";
            tti.remove();
        } else {
            QFile memo(QString::fromStdString(Dir() + "/zuduze.mem"));
            ASSERT_TRUE(memo.open(QIODevice::ReadOnly));
            const std::string record = memo.readAll().toStdString();
            EXPECT_NE(record.find(std::string(40, 'N') + "\r"), std::string::npos);
            EXPECT_EQ(record.find(std::string(40, 'O')), std::string::npos) << "no row of the old page";
            memo.remove();
        }
        tty_.reset();
    }
}

}  // namespace
}  // namespace zuduze::test
