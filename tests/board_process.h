// The demo board (tools/board) run as its own program on loopback, for the
// tests that drive it over real sockets.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace zuduze::test {

// Where the build puts the board, beside the test program's folder.
QString BoardProgram();
// Tests that need the board skip when it was not built.
bool BoardBuilt();

// The board on two free loopback ports with some switches, stopped when this goes.
class BoardProcess {
public:
    explicit BoardProcess(const QStringList& extra = {});
    ~BoardProcess();
    BoardProcess(const BoardProcess&) = delete;
    BoardProcess& operator=(const BoardProcess&) = delete;

    // Everything the board has printed so far, after a short wait for more.
    std::string Output();
    // Everything printed by the time it was last read, without waiting.
    const std::string& Printed() const { return out_; }
    // Every byte the board received, from its "board#N < hex" lines (--hex-log);
    // "servizio#" for the service mode's.
    std::string Received(const std::string& who = "board#");
    // What the board sent on each of its connections, in order (--hex-log).
    std::vector<std::string> SentPerConnection();

    int boardPort = 0, pagePort = 0;
    int servicePort = 0;  // with "--service" among the switches
    bool ready = false;

private:
    QProcess proc_;
    std::string out_;
};

}  // namespace zuduze::test
