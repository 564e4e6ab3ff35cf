// Capture files: the header and its parse, cutting streams into frames, and
// recording against the demo board across connections and a failing write.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

#include "dialogs/form1.h"
#include "dialogs/form3.h"
#include "dialogs/form7.h"
#include "net/recorder.h"
#include "store/capture.h"
#include "tests/board_process.h"
#include "screen/screen_config.h"
#include "tests/fake_connection_host.h"
#include "tests/test_connection_fixture.h"
#include "tests/test_store_util.h"

namespace zuduze {
namespace {

const MemoTime kNoon{2026, 12, 24, 12, 0, 5};

TEST(Capture, SessionsParseBackToTheirBytes) {
    struct Case {
        const char* name;
        std::vector<std::pair<Emulation, std::string>> sessions;
    } cases[] = {
        {"one Prestel page", {{Emulation::Prestel, "\f\x1b" "AHello\r\n"}}},
        {"bytes that look like lines and headers",
         {{Emulation::Vt100, "ZUDUZE-CAPTURE 1\nprestel\n\n\x1a"}, {Emulation::Prestel, std::string("\0\xff\x1a", 3)}}},
        {"an empty session between two", {{Emulation::Prestel, "abc"}, {Emulation::Vt100, ""}, {Emulation::Prestel, "\f"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file;
        for (const auto& [emulation, bytes] : c.sessions) file += CaptureHeader(kNoon, emulation) + bytes;
        ASSERT_TRUE(IsCapture(file));
        const std::vector<CaptureSession> parsed = ParseCapture(file);
        ASSERT_EQ(parsed.size(), c.sessions.size());
        for (size_t i = 0; i < parsed.size(); ++i) {
            EXPECT_EQ(parsed[i].emulation, c.sessions[i].first);
            EXPECT_EQ(parsed[i].bytes, c.sessions[i].second);
            EXPECT_EQ(parsed[i].when, "2026-12-24 12:00:05");
        }
    }
}

TEST(Capture, DamagedHeadersKeepEveryByte) {
    // A header cut short still gives a session; nothing after it is lost.
    const std::string cut = std::string(kCaptureMagic) + "2026-12-24";
    const std::vector<CaptureSession> a = ParseCapture(cut);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].when, "2026-12-24");
    EXPECT_TRUE(a[0].bytes.empty());
    const std::vector<CaptureSession> b = ParseCapture(std::string(kCaptureMagic) + "x\nteletext\npage");
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].emulation, Emulation::Prestel);
    EXPECT_EQ(b[0].bytes, "page");
    EXPECT_FALSE(IsCapture("\f" + std::string(kCaptureMagic)));
}

TEST(Capture, FramesStartAtEachPageClear) {
    struct Case {
        std::string bytes;
        Emulation emulation;
        std::vector<std::string> frames;
    } cases[] = {
        {"", Emulation::Prestel, {}},
        {"\fone\ftwo", Emulation::Prestel, {"\fone", "\ftwo"}},
        {"greeting\fpage", Emulation::Prestel, {"greeting", "\fpage"}},
        {"\f\f", Emulation::Prestel, {"\f", "\f"}},
        {"no clear at all", Emulation::Prestel, {"no clear at all"}},
        {"\x1b[2Jone\x1b[Hx\x1b[2Jtwo", Emulation::Vt100, {"\x1b[2Jone\x1b[Hx", "\x1b[2Jtwo"}},
        {"\x1b[2Jone\fsame", Emulation::Vt100, {"\x1b[2Jone\fsame"}},  // FF is no page clear in VT100
    };
    for (const Case& c : cases) EXPECT_EQ(SplitFrames(c.bytes, c.emulation), c.frames) << c.bytes;
}

// Each frame as "<emulation digit>:<bytes>".
std::vector<std::string> Frames(const ReplayFrames& r) {
    std::vector<std::string> out;
    for (size_t i = 0; i < r.Count(); ++i) out.push_back(std::to_string(StoredValue(r.EmulationOf(i))) + ":" + std::string(r.Text(i)));
    return out;
}

TEST(Capture, ReplayFramesComeFromEachSessionAndItsHeader) {
    const std::string file = CaptureHeader(kNoon, Emulation::Vt100) + "\x1b[2Ja\x1b[2Jb" + CaptureHeader(kNoon, Emulation::Vt100) + "c";
    const ReplayFrames r = LoadReplayFrames(file, false);
    EXPECT_EQ(r.emulation, Emulation::Vt100);
    EXPECT_EQ(Frames(r), (std::vector<std::string>{"1:\x1b[2Ja", "1:\x1b[2Jb", "1:c"}));
    EXPECT_EQ(LoadReplayFrames("\fa\fb", false).emulation, Emulation::Prestel);
    EXPECT_EQ(Frames(LoadReplayFrames("\fa\fb", true)), std::vector<std::string>{"1:\fa\fb"});
}

TEST(Capture, EmulationRecordsCutFramesInTheirEmulation) {
    // Prestel first screen, then VT100 from the DC4 on; a later session back in Prestel.
    const std::string file = CaptureHeader(kNoon, Emulation::Prestel) + "\fPRIMA\fdue" + CaptureEmulationRecord(Emulation::Vt100) +
                             "\x14\x1b[2Jtre\x1b[2Jquattro" + CaptureHeader(kNoon, Emulation::Vt100) + CaptureEmulationRecord(Emulation::Prestel) +
                             "\fcinque";
    const std::vector<CaptureSession> s = ParseCapture(file);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].bytes, "\fPRIMA\fdue\x14\x1b[2Jtre\x1b[2Jquattro");
    EXPECT_EQ(s[0].changes, (std::vector<std::pair<size_t, Emulation>>{{10, Emulation::Vt100}}));
    EXPECT_EQ(s[1].changes, (std::vector<std::pair<size_t, Emulation>>{{0, Emulation::Prestel}}));
    EXPECT_EQ(Frames(LoadReplayFrames(file, false)),
              (std::vector<std::string>{"0:\fPRIMA", "0:\fdue", "1:\x14\x1b[2Jtre", "1:\x1b[2Jquattro", "0:\fcinque"}));
    EXPECT_EQ(LoadReplayFrames(file, true).EmulationOf(4), Emulation::Vt100) << "--vt100 still wins";
}

}  // namespace

TEST(Recorder, BoardBytesThatLookLikeRecordsStayTheBoards) {
    const std::string pages[] = {
        std::string(kCaptureMagic) + "2026-01-01 00:00:00\nvt100\n",  // a faked session header
        CaptureEmulationRecord(Emulation::Vt100),
        kCaptureSub,
        "\x1a",
        std::string("\0\x1a\x1a\xff\n", 5),
    };
    for (const std::string& page : pages) {
        SCOPED_TRACE(page);
        QTemporaryDir dir;
        Recorder rec;
        rec.path = dir.path().toStdString() + "/z.cap";
        rec.clock = [] { return kNoon; };
        rec.SetOn(true);
        // Cut anywhere: the escape must not depend on where blocks end.
        rec.Received("\f" + page.substr(0, 3), Emulation::Prestel);
        rec.Received(page.substr(std::min<size_t>(3, page.size())) + "end", Emulation::Prestel);
        rec.Flush();
        QFile f(QString::fromStdString(rec.path));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const std::string file = f.readAll().toStdString();
        const std::vector<CaptureSession> s = ParseCapture(file);
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0].bytes, "\f" + page + "end");
        EXPECT_TRUE(s[0].changes.empty());
        EXPECT_EQ(file.find(kCaptureMagic, 1), std::string::npos);
    }
}

TEST(Recorder, EmulationChangesGoAtTheByteWhereTheyTookEffect) {
    struct Case {
        const char* what;
        std::function<void(Recorder&)> run;
        Emulation header;
        std::vector<std::pair<size_t, Emulation>> changes;
    } cases[] = {
        {"inside the last block", [](Recorder& r) {
             r.Received("\fold", Emulation::Prestel);
             r.Received("more\x14\x1b[2Jnew", Emulation::Prestel);
             r.EmulationChanged(Emulation::Vt100, 8);
         }, Emulation::Prestel, {{8, Emulation::Vt100}}},
        {"the same emulation again is no change", [](Recorder& r) {
             r.Received("\fold", Emulation::Prestel);
             r.EmulationChanged(Emulation::Prestel, 2);
         }, Emulation::Prestel, {}},
        {"all of the session: the header says it", [](Recorder& r) {
             r.Received("\f\rPrestel", Emulation::Vt100);
             r.EmulationChanged(Emulation::Prestel, std::string::npos);
             r.Received("x\x14\x1b[2J", Emulation::Vt100);
             r.EmulationChanged(Emulation::Vt100, 5);
         }, Emulation::Prestel, {{10, Emulation::Vt100}}},
        {"a byte already written: the first byte still held", [](Recorder& r) {
             r.Received("\fold\x14", Emulation::Prestel);
             r.Flush();
             r.Received("\x1b[2Jnew", Emulation::Prestel);
             r.EmulationChanged(Emulation::Vt100, 10);
         }, Emulation::Prestel, {{5, Emulation::Vt100}}},
        {"off: nothing", [](Recorder& r) {
             r.Received("\fold", Emulation::Prestel);
             r.SetOn(false);
             r.EmulationChanged(Emulation::Vt100, 1);
         }, Emulation::Prestel, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        Recorder rec;
        rec.path = dir.path().toStdString() + "/z.cap";
        rec.clock = [] { return kNoon; };
        rec.SetOn(true);
        c.run(rec);
        rec.Flush();
        QFile f(QString::fromStdString(rec.path));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const std::vector<CaptureSession> s = ParseCapture(f.readAll().toStdString());
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0].emulation, c.header);
        EXPECT_EQ(s[0].changes, c.changes);
    }
}

TEST(Recorder, HoldsSmallBlocksUntilTheTimerOrASizeOrOff) {
    QTemporaryDir dir;
    Recorder rec;
    rec.path = dir.path().toStdString() + "/z.cap";
    rec.clock = [] { return kNoon; };
    const auto onDisk = [&] {
        QFile f(QString::fromStdString(rec.path));
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    };
    const std::string header = CaptureHeader(kNoon, Emulation::Prestel);
    rec.Received("dropped while off", Emulation::Prestel);
    rec.SetOn(true);
    rec.Received("ab", Emulation::Prestel);
    EXPECT_EQ(onDisk(), "");
    EXPECT_TRUE(rec.FlushTimer().Enabled());
    rec.FlushTimer().Tick();
    EXPECT_EQ(onDisk(), header + "ab");
    EXPECT_FALSE(rec.FlushTimer().Enabled());
    const std::string big(Recorder::kFlushBytes, 'x');
    rec.Received(big, Emulation::Prestel);
    EXPECT_EQ(onDisk(), header + "ab" + big) << "a full batch goes at once";
    rec.Received("c", Emulation::Prestel);
    rec.SetOn(false);
    EXPECT_EQ(onDisk(), header + "ab" + big + "c") << "switching off writes what is held";
    rec.SetOn(true);
    rec.Received("d", Emulation::Vt100);
    rec.Flush();
    EXPECT_EQ(onDisk(), header + "ab" + big + "c" + CaptureHeader(kNoon, Emulation::Vt100) + "d") << "on again: a new session";
}

namespace test {
namespace {

class RecordingTest : public ConnTest {
protected:
    void SetUp() override {
        ConnTest::SetUp();
        if (!BoardBuilt()) GTEST_SKIP() << "board not built";
    }
    TTY& StartAgainst(const BoardProcess& b) {
        TTY& w = Start(0);
        w.conn.addressHost = "127.0.0.1:" + std::to_string(b.pagePort);
        w.conn.boardPort = b.boardPort;
        answer = [](QDialog& d) {
            if (auto* f1 = qobject_cast<Form1*>(&d)) f1->Command1->click();       // "&Si"
            else if (auto* f3 = qobject_cast<Form3*>(&d)) f3->Command1->click();  // "&Abbandona"
            else if (auto* f7 = qobject_cast<Form7*>(&d)) f7->Command1->click();  // "&OK"
            else d.reject();
        };
        return w;
    }
    bool Open() const { return tty_->g.STprg == stprg::kOpen && tty_->conn.STcon == stcon::kOpen; }
    bool Shows(const std::string& text) {
        return RunUntil([&] { return CeptPage().find(text) != std::string::npos || tty_->g.STprg != stprg::kOpen; }, 5000) &&
               tty_->g.STprg == stprg::kOpen;
    }
    void Connect() {
        tty_->conn.Command2Click();
        ASSERT_TRUE(RunUntil([&] { return Open(); }, 5000)) << Trace();
        ASSERT_TRUE(Shows("ZUDUZE Centro Servizi"));
    }
    void Disconnect() {
        tty_->conn.Command2Click();  // "&Disc", answered "&Si"
        ASSERT_TRUE(RunUntil([&] { return tty_->g.STprg == stprg::kIdle; }));
    }
    std::string CaptureFile() const {
        QFile f(QString::fromStdString(Dir() + "/zuduze.cap"));
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    }
    std::string Status() const { return tty_->statusLine.Label1->text().toStdString(); }
    void Alt(int key, int shift = 4) {
        tty_->keys.KeyDown(18, 0);
        tty_->keys.KeyDown(key, shift);
    }
};

// The data path tells the recorder where each emulation change took effect.
class RecordedSwitchTest : public HostTest {};

TEST_F(RecordedSwitchTest, EachFrameOfTheCaptureIsInTheEmulationItWasShownIn) {
    struct Case {
        const char* what;
        Emulation from;
        bool handshake;   // the first screen of a connection, else a change asked while open
        std::vector<std::string> blocks;
        std::vector<std::string> frames;
    } cases[] = {
        {"a VT100 session starts with the board's Prestel screen", Emulation::Vt100, true,
         {"\x0c", "\rBENVENUTI", "ciarpame\x14\x1b[", "2J\x1b[1;1HZUDUZE"},
         {"0:\f\rBENVENUTIciarpame", "1:\x14\x1b[2J\x1b[1;1HZUDUZE"}},
        {"Prestel to VT100 while open, the clear cut across blocks", Emulation::Prestel, false,
         {"\x0cVECCHIO", "ANCORA\x14\x1b[", "2J\x1b[1;1HNUOVO"},
         {"0:\fVECCHIOANCORA", "1:\x14\x1b[2J\x1b[1;1HNUOVO"}},
        {"VT100 to Prestel while open", Emulation::Vt100, false, {"\x1b[2JVECCHIO", "ANCORA\x0cNUOVO\x0c" "DUE"},
         {"1:\x1b[2JVECCHIOANCORA", "0:\fNUOVO", "0:\fDUE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        FakeConnectionHost& h = Start(StoredValue(c.from));
        OpenLine();
        Recorder& rec = h.conn.recorder;
        rec.path = dir.path().toStdString() + "/z.cap";
        rec.SetOn(true);
        h.g.STprg = c.handshake ? stprg::kFirstScreen : stprg::kOpen;
        if (!c.handshake) {
            h.conn.DataArrival(c.blocks[0]);
            h.g.nextgraf = BuildScreenConfig(h.g, h.fontSize);
            h.g.nextgraf[2] = c.from == Emulation::Prestel ? '1' : '0';
        } else {
            Feed({c.blocks[0], c.blocks[1]});
        }
        Feed({c.blocks.begin() + (c.handshake ? 2 : 1), c.blocks.end()});
        EXPECT_EQ(h.g.STprg, stprg::kOpen);
        rec.Flush();
        QFile f(QString::fromStdString(rec.path));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const std::string file = f.readAll().toStdString();
        std::string sent;
        for (const std::string& b : c.blocks) sent += b;
        const std::vector<CaptureSession> sessions = ParseCapture(file);
        ASSERT_EQ(sessions.size(), 1u);
        EXPECT_EQ(sessions[0].bytes, sent) << "every byte as it came";
        EXPECT_EQ(Frames(LoadReplayFrames(file, false)), c.frames);
        host_.reset();
    }
}

TEST_F(RecordingTest, TwoConnectionsGiveTwoSessionsOfExactlyWhatTheBoardSent) {
    BoardProcess b({"--hex-log"});
    ASSERT_TRUE(b.ready);
    TTY& w = StartAgainst(b);
    Alt('G');
    EXPECT_NE(Status().find("Registrazione attiva"), std::string::npos);
    ASSERT_NO_FATAL_FAILURE(Connect());
    w.conn.SendBuffered("2\r");
    ASSERT_TRUE(Shows("Notizie dal paese      1/2"));
    ASSERT_NO_FATAL_FAILURE(Disconnect());
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_NO_FATAL_FAILURE(Disconnect());
    Alt('G');
    EXPECT_NE(Status().find("Registrazione disattivata"), std::string::npos);
    ASSERT_NO_FATAL_FAILURE(Connect());  // not recorded
    ASSERT_NO_FATAL_FAILURE(Disconnect());

    const std::vector<CaptureSession> sessions = ParseCapture(CaptureFile());
    const std::vector<std::string> sent = b.SentPerConnection();
    ASSERT_EQ(sessions.size(), 2u);
    ASSERT_EQ(sent.size(), 3u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(sessions[i].emulation, Emulation::Prestel);
        EXPECT_EQ(sessions[i].bytes, sent[i]) << "session " << i;
    }
}

TEST_F(RecordingTest, AnEmulationChangeInASessionReplaysInBothEmulations) {
    BoardProcess b({"--hex-log"});
    ASSERT_TRUE(b.ready);
    TTY& w = StartAgainst(b);
    Alt('G');
    ASSERT_NO_FATAL_FAILURE(Connect());
    Alt('2');
    ASSERT_TRUE(RunUntil([&] { return w.g.emulation == Emulation::Vt100 && VtPage().find("ZUDUZE") != std::string::npos; }, 5000))
        << VtPage();
    w.conn.SendBuffered("2\r");
    ASSERT_TRUE(RunUntil([&] { return VtPage().find("Notizie dal paese") != std::string::npos; }, 5000)) << VtPage();
    Alt('1');
    ASSERT_TRUE(RunUntil([&] { return w.g.emulation == Emulation::Prestel && CeptPage().find("Notizie dal paese") != std::string::npos; },
                         5000));
    ASSERT_NO_FATAL_FAILURE(Disconnect());
    Alt('G');

    const std::vector<CaptureSession> sessions = ParseCapture(CaptureFile());
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].bytes, b.SentPerConnection().at(0));
    ASSERT_EQ(sessions[0].changes.size(), 2u);
    const ReplayFrames r = LoadReplayFrames(CaptureFile(), false);
    // Prestel, then VT100 from the switch on, then Prestel again: never a frame in the wrong one.
    std::vector<Emulation> runs;
    for (size_t i = 0; i < r.Count(); ++i) {
        const Emulation e = r.EmulationOf(i);
        if (runs.empty() || runs.back() != e) runs.push_back(e);
        const std::string_view text = r.Text(i);
        if (e == Emulation::Prestel) EXPECT_EQ(text.find("\x1b[2J"), std::string_view::npos) << "frame " << i;
        else EXPECT_EQ(text.find('\f'), std::string_view::npos) << "frame " << i;
    }
    EXPECT_EQ(runs, (std::vector<Emulation>{Emulation::Prestel, Emulation::Vt100, Emulation::Prestel}));
}

TEST_F(RecordingTest, AFailedWriteStopsRecordingButNotTheConnection) {
    const QString cap = QString::fromStdString(Dir() + "/zuduze.cap");
    std::optional<FileSizeLimit> full;
    struct Case {
        const char* what;
        std::function<void(TTY&)> beforeConnect, afterConnect;
        bool firstSessionKept;
    } cases[] = {
        {"the file's place taken by a folder", [&](TTY&) { ASSERT_TRUE(QDir().mkdir(cap)); }, [](TTY&) {}, false},
        // The file stops growing: what a full disk does.
        {"the disk full mid-session", [](TTY&) {}, [&](TTY&) { full.emplace(QFileInfo(cap).size()); }, true},
        {"a device in the file's place", [](TTY&) {}, [](TTY& w) { w.conn.recorder.path = "/dev/full"; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what).find("device") != std::string::npos && !QFileInfo::exists("/dev/full")) continue;
        QFile::remove(cap);
        QDir().rmdir(cap);
        BoardProcess b;
        ASSERT_TRUE(b.ready);
        TTY& w = StartAgainst(b);
        c.beforeConnect(w);
        Alt('G');
        ASSERT_NO_FATAL_FAILURE(Connect());
        w.conn.recorder.Flush();
        const std::string before = CaptureFile();
        c.afterConnect(w);
        w.conn.SendBuffered("2\r");
        ASSERT_TRUE(Shows("Notizie dal paese      1/2")) << "the page still arrives";
        EXPECT_TRUE(RunUntil([&] { return !w.conn.recorder.On(); }, 3000)) << "the held bytes fail at the next write";
        EXPECT_NE(Status().find("Errore: registrazione disattivata"), std::string::npos) << Status();
        EXPECT_TRUE(Open());
        w.conn.SendBuffered("*0\r");
        EXPECT_TRUE(Shows("ZUDUZE Centro Servizi"));
        EXPECT_EQ(CaptureFile(), before) << "what was written stays, nothing more is";
        EXPECT_EQ(ParseCapture(before).size(), c.firstSessionKept ? 1u : 0u);
        full.reset();
        ASSERT_NO_FATAL_FAILURE(Disconnect());
        tty_.reset();
    }
}

}  // namespace
}  // namespace test
}  // namespace zuduze
