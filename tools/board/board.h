// The demo board's servers: the address page over bare TCP and the board
// itself, each connection a small session; switches make it misbehave.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTimer>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "pages.h"

class QTcpSocket;

namespace board {

struct Options {
    uint16_t boardPort = 4736;
    uint16_t pagePort = 8080;
    std::string htmlAddress = "127.0.0.1";  // what each copy of the address page says
    std::string txtAddress = "127.0.0.1";
    bool wordHtml = false, wordTxt = false;          // a word instead of the address
    bool noMarkerHtml = false, noMarkerTxt = false;  // no "*EOF*"
    bool crlf = false;                               // the address line ends with CR LF
    bool endlessPage = false;                        // the page never ends
    bool refuse = false;                             // nobody listens on the board port
    long long closeAfter = -1;                       // close a board connection after sending this many bytes
    bool noFirstScreen = false;
    int firstScreenDelayMs = 0;                      // the first screen this long after the connect
    bool silent = false;                             // nothing after the first screen
    int messageMs = -1;                              // a private message this long after the first screen
    int trickleMs = -1;                              // send one byte at a time, this far apart
    bool hexLog = false;
    // Chaos (soak runs): random pages in both forms, bursts of random bytes and
    // hang-ups at random times, from this seed; -1 off.
    long long chaosSeed = -1;
    long long floodBytes = 0;                        // random bytes sent after the first screen
    std::string stream;                              // bytes sent once, half a second after the first screen
    // Service mode: a character-at-a-time service on a port of its own, with
    // telnet or without.
    bool service = false;
    bool telnet = false;
    uint16_t servicePort = 6502;
};

// Bytes as hex pairs, for the log.
std::string Hex(const char* data, size_t size);

class Board : public QObject {
    Q_OBJECT
public:
    explicit Board(Options options, QObject* parent = nullptr);
    // Starts listening on 127.0.0.1; false with a reason when a port is taken.
    bool Start(std::string* error);

private:
    Options options_;
    QTcpServer pageServer_;
    QTcpServer boardServer_;
    QTcpServer serviceServer_;
    int sessions_ = 0;
};

// One connection to the address page: a bare "GET path" and a blank line in,
// the page text out, then the board closes.
class PageSession : public QObject {
    Q_OBJECT
public:
    PageSession(QTcpSocket* socket, const Options& options, int id);

private:
    void OnReadyRead();
    void Reply(const std::string& path);
    void Pour();

    QTcpSocket* socket_;
    const Options& options_;
    int id_;
    std::string request_;
    bool answered_ = false;
    QTimer endless_;
    QTimer deadline_;
};

// One connection to the board.
class BoardSession : public QObject {
    Q_OBJECT
public:
    BoardSession(QTcpSocket* socket, const Options& options, int id);

private:
    void OnReadyRead();
    void Feed(unsigned char c);
    void Handle(const std::string& line, bool overflow);
    void SoftKey(char code);
    void Go(const std::string& id);
    void Back();
    void Show();
    void Status(const std::string& text);
    void Switch(Emulation e);
    void Send(std::string bytes);
    void Trickle();
    void CloseNow();
    void ChaosStep();
    void FloodStep();
    void StreamStep();

    QTcpSocket* socket_;
    const Options& options_;
    int id_;
    Emulation emulation_ = Emulation::Prestel;
    std::string page_ = "0";
    int frame_ = 0;
    std::vector<std::pair<std::string, int>> history_;
    std::string line_;
    bool overflow_ = false;
    bool greeted_ = false;
    bool closing_ = false;
    long long sent_ = 0;
    int uploadBlocks_ = 0;
    long long uploadChars_ = 0;
    std::string trickle_;
    QTimer trickleTimer_;
    QTimer messageTimer_;
    QTimer chaosTimer_;
    std::mt19937_64 random_;
    long long floodLeft_ = 0;
    size_t streamAt_ = std::string::npos;  // next byte of the stream; npos while it waits or is done
};

}  // namespace board
