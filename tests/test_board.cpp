// The demo board as a separate process on free loopback ports: address page
// bytes, first screens, navigation, emulation switch, uploads, misbehaviours.
#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

#include <QElapsedTimer>
#include <QCoreApplication>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <optional>
#include <random>
#include <string>

#include "tests/board_process.h"

namespace {

const std::string kFF = "\x0c";
const std::string kESC = "\x1b";
const std::string kRequest = "GET /ZorazozOzariz/Park/1326/ip.";

using zuduze::test::BoardProcess;
using zuduze::test::BoardProgram;

// A blocking client connection.
class Conn {
public:
    bool Open(int port) {
        s.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
        return s.waitForConnected(3000);
    }
    void Send(const std::string& bytes) {
        s.write(bytes.data(), static_cast<qint64>(bytes.size()));
        s.waitForBytesWritten(1000);
    }
    // Everything that arrives until the line has been quiet for `quietMs`.
    std::string Read(int quietMs = 250, int maxMs = 5000) {
        std::string got;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < maxMs) {
            if (!s.waitForReadyRead(quietMs) && s.bytesAvailable() == 0) break;
            const QByteArray b = s.readAll();
            got.append(b.constData(), static_cast<size_t>(b.size()));
        }
        return got;
    }
    std::string ReadUntil(const std::string& needle, int maxMs = 5000) {
        return Collect(maxMs, [&](const std::string& got) { return got.find(needle) != std::string::npos; });
    }
    // One answer of the board: every screen and notice ends with the prompt.
    std::string Reply(int maxMs = 5000) {
        return Collect(maxMs, [](const std::string& got) { return EndsWith(got, "Scelta: "); });
    }
    static bool EndsWith(const std::string& s, const std::string& end) {
        return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
    }
    // Everything until the board closes.
    std::string ReadToClose(int maxMs = 5000) {
        return Collect(maxMs, [](const std::string&) { return false; }, QAbstractSocket::UnconnectedState);
    }
    bool Closed() const { return s.state() == QAbstractSocket::UnconnectedState; }
    QTcpSocket s;

private:
    // Reads in short waits until `done` holds for what came, maxMs pass, or the
    // line is drained and has left the connected state (or, given, reached `gone`).
    std::string Collect(int maxMs, const std::function<bool(const std::string&)>& done,
                        std::optional<QAbstractSocket::SocketState> gone = std::nullopt) {
        std::string got;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < maxMs && !done(got)) {
            s.waitForReadyRead(50);
            const QByteArray b = s.readAll();
            got.append(b.constData(), static_cast<size_t>(b.size()));
            const bool left = gone ? s.state() == *gone : s.state() != QAbstractSocket::ConnectedState;
            if (left && s.bytesAvailable() == 0) break;
        }
        return got;
    }
};

std::string FetchPage(int port, const std::string& request) {
    Conn c;
    if (!c.Open(port)) return "<no connection>";
    c.Send(request);
    std::string got = c.ReadToClose();
    if (!c.Closed()) got += "<still open>";
    return got;
}

std::string Printable(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c >= 32 && c < 127) out += static_cast<char>(c);
        else out += "<" + std::to_string(c) + ">";
    }
    return out;
}

// A Prestel screen the client can take: FF CR first and no other FF, no ANSI
// sequences, no bytes from 0x80, and nothing written past row 24.
::testing::AssertionResult PrestelScreen(const std::string& s) {
    if (s.rfind(kFF + "\r", 0) != 0) return ::testing::AssertionFailure() << "no FF CR at the start";
    if (s.find(kFF, 1) != std::string::npos) return ::testing::AssertionFailure() << "a second FF";
    int row = 1, col = 0;
    for (size_t i = 2; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == 27) {
            if (i + 1 >= s.size() || s[i + 1] == '[') return ::testing::AssertionFailure() << "ESC [ at " << i;
            ++i;
            ++col;
        } else if (c == '\r') {
            col = 0;
        } else if (c == '\n') {
            ++row;
        } else if (c >= 0x80 || c < 0x20) {
            return ::testing::AssertionFailure() << "byte " << int(c) << " at " << i;
        } else if (c == '_') {
            return ::testing::AssertionFailure() << "'_' shows as '#' at " << i;
        } else {
            ++col;
        }
        if (col == 40) {
            ++row;
            col = 0;
        }
        if (row > 24) return ::testing::AssertionFailure() << "past row 24 at " << i;
    }
    return ::testing::AssertionSuccess();
}

// An ANSI screen the client can take: DC4 ESC "[2J" first, no FF (the
// handshake would take it for a Prestel screen), no LF (rows are placed, never
// scrolled), every sequence ESC "[" ... letter, rows within 80 columns.
::testing::AssertionResult AnsiScreen(const std::string& s) {
    if (s.rfind("\x14\x1b[2J", 0) != 0) return ::testing::AssertionFailure() << "no DC4 ESC [2J at the start";
    int col = 0;
    for (size_t i = 1; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == 27) {
            size_t j = i + 1;
            if (j >= s.size() || s[j] != '[') return ::testing::AssertionFailure() << "ESC without [ at " << i;
            while (j < s.size() && !std::isalpha(static_cast<unsigned char>(s[j]))) ++j;
            if (j >= s.size() || j - i > 16) return ::testing::AssertionFailure() << "open sequence at " << i;
            const std::string params = s.substr(i + 2, j - i - 2);
            const size_t semi = params.find(';');
            if (s[j] == 'H') col = semi == std::string::npos ? 0 : std::max(0, std::atoi(params.c_str() + semi + 1) - 1);
            i = j;
        } else if (c == 12 || c == 10 || c >= 0x80 || (c < 0x20 && c != 13)) {
            return ::testing::AssertionFailure() << "byte " << int(c) << " at " << i;
        } else if (c == 13) {
            col = 0;
        } else if (++col > 80) {
            return ::testing::AssertionFailure() << "row longer than 80 at " << i;
        }
    }
    return ::testing::AssertionSuccess();
}

// How often the bottom-row position is followed by a private-message tag.
int PrivateMarkers(const std::string& stream, const std::string& marker) {
    int n = 0;
    for (size_t p = stream.find(marker); p != std::string::npos; p = stream.find(marker, p + 1)) {
        const std::string tag = stream.substr(p + marker.size(), 4);
        for (const char* t : {"Prem", "Tape", "Pres", "Druc", "IRC:"})
            if (tag == t) ++n;
    }
    return n;
}

std::string Soft(char code) { return kESC + code + "4\r"; }

std::string Block(char fill, int width) { return std::string(static_cast<size_t>(14 * width), fill) + "_\r"; }

// Every test here needs the board program.
class Board : public ::testing::Test {
protected:
    void SetUp() override {
        if (!zuduze::test::BoardBuilt()) GTEST_SKIP() << "board not built";
    }
};

// The board up and `c` connected to its board port.
void Connect(const BoardProcess& b, Conn& c) {
    ASSERT_TRUE(b.ready);
    ASSERT_TRUE(c.Open(b.boardPort));
}

// The same, with the first screen read and set aside.
void ConnectGreeted(const BoardProcess& b, Conn& c) {
    ASSERT_NO_FATAL_FAILURE(Connect(b, c));
    c.Reply();
}

TEST_F(Board, PagesFitTheScreenAndHelpNamesTheSwitches) {
    QProcess check;
    check.start(BoardProgram(), {"--check"});
    ASSERT_TRUE(check.waitForFinished(5000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardError().toStdString();

    QProcess help;
    help.start(BoardProgram(), {"--help"});
    ASSERT_TRUE(help.waitForFinished(5000));
    EXPECT_EQ(help.exitCode(), 0);
    const std::string usage = help.readAllStandardOutput().toStdString();
    for (const char* sw : {"--board-port", "--page-port", "--refuse", "--close-after", "--no-first-screen", "--silent",
                           "--no-marker", "--word-page", "--txt-address", "--hex-log", "--message"})
        EXPECT_NE(usage.find(sw), std::string::npos) << sw;

    QProcess bad;
    bad.start(BoardProgram(), {"--board-port", "0"});
    ASSERT_TRUE(bad.waitForFinished(5000));
    EXPECT_NE(bad.exitCode(), 0);
}

TEST_F(Board, AddressPageRepliesWithThePageAndCloses) {
    struct Case {
        QStringList args;
        const char* ext;
        std::string reply;
    };
    const Case cases[] = {
        {{}, "html", "127.0.0.1\n*EOF*"},
        {{}, "txt", "127.0.0.1\n*EOF*"},
        {{"--txt-address", "10.0.0.7"}, "txt", "10.0.0.7\n*EOF*"},
        {{"--txt-address", "10.0.0.7"}, "html", "127.0.0.1\n*EOF*"},
        {{"--address", "127.0.0.2", "--txt-address", "127.0.0.1"}, "html", "127.0.0.2\n*EOF*"},
        {{"--word-page", "html"}, "html", "manutenzione\n*EOF*"},
        {{"--word-page", "html"}, "txt", "127.0.0.1\n*EOF*"},
        {{"--no-marker", "txt"}, "txt", "127.0.0.1\n"},
        {{"--no-marker", "txt"}, "html", "127.0.0.1\n*EOF*"},
        {{"--crlf"}, "html", "127.0.0.1\r\n*EOF*"},
        {{"--refuse"}, "html", "127.0.0.1\n*EOF*"},  // the page still answers
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString() + " " + c.ext);
        BoardProcess b(c.args);
        ASSERT_TRUE(b.ready) << b.Printed();
        EXPECT_EQ(FetchPage(b.pagePort, kRequest + c.ext + "\n\n"), c.reply);
    }

    BoardProcess b;
    ASSERT_TRUE(b.ready);
    // Nothing before the blank line.
    Conn c;
    ASSERT_TRUE(c.Open(b.pagePort));
    c.Send(kRequest + "html\n");
    EXPECT_EQ(c.Read(300, 300), "");
    c.Send("\n");
    EXPECT_EQ(c.ReadToClose(), "127.0.0.1\n*EOF*");
    // Another path gets no address.
    EXPECT_EQ(FetchPage(b.pagePort, "GET /ip.html\n\n").find("*EOF*"), std::string::npos);
    // A request that never ends is cut off.
    Conn flood;
    ASSERT_TRUE(flood.Open(b.pagePort));
    flood.Send(std::string(20000, 'G'));
    flood.ReadToClose(3000);
    EXPECT_TRUE(flood.Closed());
}

TEST_F(Board, EndlessPageNeverSendsTheMarker) {
    BoardProcess b({"--endless-page"});
    ASSERT_TRUE(b.ready);
    Conn c;
    ASSERT_TRUE(c.Open(b.pagePort));
    c.Send(kRequest + "html\n\n");
    std::string got;
    QElapsedTimer t;
    t.start();
    while (got.size() < 200000 && t.elapsed() < 5000) got += c.Read(200, 200);
    EXPECT_GE(got.size(), 200000u);
    EXPECT_EQ(got.rfind("127.0.0.1\n", 0), 0u);
    EXPECT_EQ(got.find("*EOF*"), std::string::npos);
    EXPECT_FALSE(c.Closed());
}

TEST_F(Board, GreetsInPrestelAndAnswersAs8InAnsi) {
    BoardProcess b;
    Conn c;
    ASSERT_NO_FATAL_FAILURE(Connect(b, c));
    const std::string greeting = c.Reply();
    EXPECT_TRUE(PrestelScreen(greeting)) << Printable(greeting);
    EXPECT_NE(greeting.find("ZUDUZE Centro Servizi"), std::string::npos);
    EXPECT_EQ(greeting.find("\x1b[2J"), std::string::npos);

    c.Send("as8\r");
    const std::string ansi = c.Reply();
    EXPECT_TRUE(AnsiScreen(ansi)) << Printable(ansi);
    EXPECT_NE(ansi.find("ZUDUZE Centro Servizi"), std::string::npos);
}

// A stream larger than the board keeps queued comes whole and in order, after
// the screen of the emulation the client asked for.
TEST_F(Board, StreamFollowsTheAskedScreenWhole) {
    QTemporaryDir dir;
    std::string stream(700 * 1024, '\0');
    for (size_t i = 0; i < stream.size(); ++i) stream[i] = static_cast<char>('a' + i * 7 % 26);
    const QString path = dir.filePath("stream.bin");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(stream.data(), static_cast<qint64>(stream.size()));
    f.close();

    BoardProcess b({"--stream", path});
    Conn c;
    ASSERT_NO_FATAL_FAILURE(Connect(b, c));
    c.Reply();
    c.Send("as8\r");
    const std::string ansi = c.Reply();
    EXPECT_TRUE(AnsiScreen(ansi)) << Printable(ansi);
    const std::string got = c.Read(1000, 20000);
    EXPECT_EQ(got.size(), stream.size());
    EXPECT_TRUE(got == stream);
    EXPECT_NE(b.Output().find("flusso inviato"), std::string::npos);
}

TEST_F(Board, EveryPageIsWellFormedInBothEmulations) {
    BoardProcess b;
    Conn c;
    ASSERT_NO_FATAL_FAILURE(ConnectGreeted(b, c));
    const char* pages[] = {"*0", "*1", "*2", "*3", "*31", "*32", "*9"};
    for (bool ansi : {false, true}) {
        if (ansi) {
            c.Send("as8\r");
            c.Reply();
        }
        for (const char* p : pages) {
            SCOPED_TRACE(std::string(p) + (ansi ? " ansi" : " prestel"));
            c.Send(std::string(p) + "\r");
            const std::string screen = c.Reply();
            EXPECT_TRUE(ansi ? AnsiScreen(screen) : PrestelScreen(screen)) << Printable(screen);
            c.Send("\r");  // INVIO: the next screen of the page, or a notice
            const std::string next = c.Reply();
            if (next.find(ansi ? "\x1b[2J" : kFF) != std::string::npos) {
                EXPECT_TRUE(ansi ? AnsiScreen(next) : PrestelScreen(next)) << Printable(next);
            }
        }
    }
}

TEST_F(Board, SoftKeysPageRequestsAndMenuDigitsNavigate) {
    BoardProcess b;
    Conn c;
    ASSERT_NO_FATAL_FAILURE(ConnectGreeted(b, c));
    struct Step {
        std::string input;
        const char* shows;
    };
    const Step steps[] = {
        {"1\r", "Vetrina grafica"},
        {Soft('&'), "Indice generale"},              // INDICE
        {"2\r", "Notizie dal paese      1/2"},
        {Soft('('), "Notizie dal paese      2/2"},   // Seg.
        {Soft('"'), "Notizie dal paese      1/2"},   // Prec.
        {"\r", "Notizie dal paese      2/2"},        // INVIO
        {Soft('('), "Non ci sono altre pagine"},
        {Soft('/'), "Indice generale"},              // Annulla: up one level
        {Soft('$'), "Guida al servizio"},            // GUIDA
        {Soft('"'), "Indice generale"},              // Prec.: back where we came from
        {"*3\r", "Messaggi e bacheca"},
        {"1\r", "Messaggio 1 di 2"},
        {Soft('/'), "Messaggi e bacheca"},
        {"*00\r", "Messaggi e bacheca"},             // Ripetiz.
        {"*32#\r", "Messaggio 2 di 2"},
        {"*77\r", "Pagina 77 inesistente"},
        {"5\r", "Scelta non valida"},
        {"ab" + Soft('&'), "Indice generale"},       // typed text ahead of a soft key
        {"\x85*9\r", "Guida al servizio"},           // a keep-alive inside a line
        {"*1\x08\x08*2\r", "Notizie dal paese"},     // backspace edits the line
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(Printable(s.input));
        c.Send(s.input);
        const std::string got = c.Reply();
        EXPECT_NE(got.find(s.shows), std::string::npos) << Printable(got);
    }
    c.Send("\x85");
    EXPECT_EQ(c.Read(300, 300), "") << "the keep-alive gets no answer";
}

TEST_F(Board, EmulationSwitchResendsTheCurrentPage) {
    BoardProcess b;
    Conn c;
    ASSERT_NO_FATAL_FAILURE(ConnectGreeted(b, c));
    c.Send("1\r");
    c.Reply();
    c.Send("*#\r");
    EXPECT_EQ(c.Read(300, 300), "") << "the switch request itself gets no answer";
    c.Send("AS8\r");
    const std::string ansi = c.Reply();
    EXPECT_TRUE(AnsiScreen(ansi)) << Printable(ansi);
    EXPECT_NE(ansi.find("Vetrina grafica"), std::string::npos);
    c.Send("*#\rPST\r");
    const std::string prestel = c.Reply();
    EXPECT_TRUE(PrestelScreen(prestel)) << Printable(prestel);
    EXPECT_NE(prestel.find("Vetrina grafica"), std::string::npos);
}

TEST_F(Board, AcknowledgesEveryUploadBlock) {
    BoardProcess b;
    Conn c;
    ASSERT_NO_FATAL_FAILURE(ConnectGreeted(b, c));
    c.Send(Block('a', 40));
    const std::string first = c.Reply();
    EXPECT_NE(first.find("Blocco 1 ricevuto"), std::string::npos) << Printable(first);
    EXPECT_EQ(first.rfind("\x1e\x0b\x0b", 0), 0u) << "a notice on row 23, not a private message";
    c.Send(Block('b', 40));
    EXPECT_NE(c.Reply().find("Blocco 2 ricevuto"), std::string::npos);
    c.Send("fine\r");
    EXPECT_NE(c.Reply().find("Testo ricevuto: 3 blocchi"), std::string::npos);
    // In VT100 the blocks are 80 wide; a short file is one final line.
    c.Send("as8\r");
    c.Reply();
    c.Send(Block('c', 80));
    EXPECT_NE(c.Reply().find("Blocco 1 ricevuto"), std::string::npos);
    c.Send(std::string("AB") + std::string(78, ' ') + "C\r");
    EXPECT_NE(c.Reply().find("Testo ricevuto: 2 blocchi"), std::string::npos);
}

TEST_F(Board, PrivateMessageOnTheBottomRowInEachEmulation) {
    BoardProcess b({"--message", "1"});
    ASSERT_TRUE(b.ready);
    Conn prestel;
    ASSERT_TRUE(prestel.Open(b.boardPort));
    const std::string p = prestel.ReadUntil("\x1e\x0bPrem");
    EXPECT_NE(p.find("\x1e\x0bPrem"), std::string::npos) << Printable(p);

    Conn vt;
    ASSERT_TRUE(vt.Open(b.boardPort));
    vt.Reply();
    vt.Send("as8\r");
    const std::string v = vt.ReadUntil("\x1b[24;1HIRC:");
    EXPECT_NE(v.find("\x1b[24;1HIRC:"), std::string::npos) << Printable(v);
    // Screens, prompts and notices never look like a message: the one found is the only one.
    EXPECT_EQ(PrivateMarkers(p, "\x1e\x0b"), 1) << Printable(p);
    EXPECT_EQ(PrivateMarkers(v, "\x1b[24;1H"), 1) << Printable(v);
}

TEST_F(Board, MisbehaviourSwitches) {
    {
        BoardProcess b({"--refuse"});
        ASSERT_TRUE(b.ready);
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(b.boardPort));
        EXPECT_FALSE(s.waitForConnected(3000));
        EXPECT_EQ(s.error(), QAbstractSocket::ConnectionRefusedError);
    }
    for (int n : {0, 1, 5}) {
        SCOPED_TRACE(n);
        BoardProcess b({"--close-after", QString::number(n)});
        Conn c;
        ASSERT_NO_FATAL_FAILURE(Connect(b, c));
        const std::string got = c.ReadToClose();
        EXPECT_TRUE(c.Closed());
        EXPECT_EQ(got, (kFF + "\r" + kESC + "D" + kESC).substr(0, static_cast<size_t>(n)));
    }
    {
        BoardProcess b({"--no-first-screen"});
        Conn c;
        ASSERT_NO_FATAL_FAILURE(Connect(b, c));
        EXPECT_EQ(c.Read(500, 500), "");
        EXPECT_FALSE(c.Closed());
    }
    {
        BoardProcess b({"--silent"});
        Conn c;
        ASSERT_NO_FATAL_FAILURE(Connect(b, c));
        EXPECT_TRUE(PrestelScreen(c.Reply()));
        c.Send("1\r");
        EXPECT_EQ(c.Read(500, 500), "");
        c.Send("as8\r");
        EXPECT_EQ(c.Read(300, 300), "");
        EXPECT_FALSE(c.Closed());
    }
    {
        BoardProcess plain;
        BoardProcess slow({"--trickle", "0"});
        ASSERT_TRUE(plain.ready && slow.ready);
        Conn a, z;
        ASSERT_TRUE(a.Open(plain.boardPort) && z.Open(slow.boardPort));
        EXPECT_EQ(z.Reply(), a.Reply()) << "the same screen, one byte at a time";
    }
}

TEST_F(Board, HexLogShowsWhatArrives) {
    BoardProcess b({"--hex-log"});
    Conn c;
    ASSERT_NO_FATAL_FAILURE(ConnectGreeted(b, c));
    c.Send("A\x85\r");
    c.Reply();
    EXPECT_NE(FetchPage(b.pagePort, kRequest + "txt\n\n").find("*EOF*"), std::string::npos);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 3000 && b.Output().find("69 70 2e 74 78 74 0a 0a") == std::string::npos) {
    }
    const std::string log = b.Output();
    EXPECT_NE(log.find("41 85 0d"), std::string::npos) << log;
    EXPECT_NE(log.find("69 70 2e 74 78 74 0a 0a"), std::string::npos) << log;
}

TEST_F(Board, GarbageLeavesTheBoardAnswering) {
    BoardProcess b;
    Conn c;
    ASSERT_NO_FATAL_FAILURE(ConnectGreeted(b, c));
    // A line that never ends is dropped, not kept.
    c.Send(std::string(100000, 'x') + "\r");
    EXPECT_NE(c.Reply().find("Riga troppo lunga"), std::string::npos);
    // Random bytes with line ends among them: every line is answered somehow.
    std::mt19937 rng(5);
    std::string noise(65536, '\0');
    for (char& ch : noise) ch = static_cast<char>(rng());
    c.Send(noise);
    c.Read(300, 20000);
    c.Send("*#\rPST\r*1\r");
    const std::string after = c.ReadUntil("Vetrina grafica");
    EXPECT_NE(after.find("Vetrina grafica"), std::string::npos);
    EXPECT_FALSE(c.Closed());
}

// "dev.sh run" with a port of the board taken: the script stops with a
// message naming the port (and its holder), before the program starts.
TEST_F(Board, DevScriptStopsWhenTheBoardCannotListen) {
    QTcpServer holder;  // 8080 held here, unless someone else already holds it
    const bool ours = holder.listen(QHostAddress::LocalHost, 8080);
    QProcess script;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZZ_BOARD", zuduze::test::BoardProgram());
    script.setProcessEnvironment(env);
    script.start("sh", {ZZ_SOURCE_DIR "/tools/dev.sh", "board"});
    ASSERT_TRUE(script.waitForFinished(15000)) << "the script went on";
    EXPECT_NE(script.exitCode(), 0);
    const std::string err = script.readAllStandardError().toStdString();
    EXPECT_TRUE(err.find("port 8080 is taken") != std::string::npos || err.find("port 4736 is taken") != std::string::npos)
        << err;
    if (ours) {
        EXPECT_NE(err.find("port 8080 is taken by zuduze_tests (pid " + std::to_string(QCoreApplication::applicationPid())),
                  std::string::npos)
            << err;
    }
}

}  // namespace

// The service mode: a start page at once, the service's own echo, "*NNN#"
// and "#" between pages, "*#" left alone; with telnet the option requests
// come first, the client's answers are no keys, and a 255 goes out doubled.
TEST_F(Board, ServiceModeEchoesAndNavigates) {
    for (bool telnet : {false, true}) {
        SCOPED_TRACE(telnet ? "telnet" : "plain");
        BoardProcess b(telnet ? QStringList{"--service", "--telnet"} : QStringList{"--service"});
        ASSERT_TRUE(b.ready);
        Conn c;
        ASSERT_TRUE(c.Open(b.servicePort));
        const std::string first = c.ReadUntil("# la seguente");
        const std::string negotiation = "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x01\xff\xfd\x03\xff\xfd\x18\xff\xfd\x1f";
        if (telnet) {
            EXPECT_EQ(first.rfind(negotiation, 0), 0u) << Printable(first);
            // The client's answers are taken out, not echoed.
            c.Send(std::string("\xff\xfc\x01\xff\xfe\x01\xff\xfc\x18\xff\xfa\x18\x00vt\xff\xf0", 17));
        }
        EXPECT_EQ(first.substr(telnet ? negotiation.size() : 0, 1), kFF);
        EXPECT_NE(first.find("pag. 1"), std::string::npos);
        struct Case {
            const char* keys;
            std::string reply;  // what the reply holds; "" = exactly the keys echoed
            bool page;          // a new page (FF) comes
        };
        const std::vector<Case> cases = {
            {"Ab9", "", false},
            {"*3#", "pag. 3", true},
            {"#", "pag. 4", true},
            {"*#", "*\x08 \x08", false},
            {"*99#", "Pagina 99 inesistente", false},
            {"*5#", telnet ? "[\xff\xff]" : "[\xff]", true},
            {"*2#", "\x83", true},  // 8-bit attributes
        };
        for (const Case& k : cases) {
            SCOPED_TRACE(k.keys);
            c.Send(k.keys);
            const std::string got = c.Read(200);
            if (k.reply.empty()) {
                EXPECT_EQ(got, k.keys);
            } else {
                EXPECT_NE(got.find(k.reply), std::string::npos) << Printable(got);
            }
            EXPECT_EQ(got.find(kFF) != std::string::npos, k.page) << Printable(got);
        }
    }
}
