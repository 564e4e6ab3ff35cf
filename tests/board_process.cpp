// Starting the demo board as a child process for the tests: a free port pair,
// the ready line awaited, the process stopped with the test; what its hex log
// says it received and sent.
#include "tests/board_process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <map>
#include <sstream>

namespace zuduze::test {

QString BoardProgram() { return QCoreApplication::applicationDirPath() + "/../tools/board/zuduze-board"; }

bool BoardBuilt() { return QFileInfo(BoardProgram()).isExecutable(); }

BoardProcess::BoardProcess(const QStringList& extra) {
    proc_.setProcessChannelMode(QProcess::MergedChannels);  // the hex log comes with the ready line
    // A port taken by someone else in between makes the board exit: try others.
    for (int attempt = 0; attempt < 3 && !ready; ++attempt) {
        {
            QTcpServer a, b, c;
            a.listen(QHostAddress::LocalHost, 0);
            b.listen(QHostAddress::LocalHost, 0);
            c.listen(QHostAddress::LocalHost, 0);
            boardPort = a.serverPort();
            pagePort = b.serverPort();
            servicePort = extra.contains("--service") ? c.serverPort() : 0;
        }
        out_.clear();
        QStringList args{"--board-port", QString::number(boardPort), "--page-port", QString::number(pagePort)};
        if (servicePort != 0) args << "--service-port" << QString::number(servicePort);
        proc_.start(BoardProgram(), args + extra);
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 5000 && !ready && proc_.state() != QProcess::NotRunning) {
            proc_.waitForReadyRead(100);
            out_ += proc_.readAll().toStdString();
            ready = out_.find("pronta") != std::string::npos;
        }
        if (!ready) {
            proc_.kill();
            proc_.waitForFinished(2000);
        }
    }
}

BoardProcess::~BoardProcess() {
    proc_.terminate();
    if (!proc_.waitForFinished(2000)) {
        proc_.kill();
        proc_.waitForFinished(2000);
    }
}

std::string BoardProcess::Output() {
    proc_.waitForReadyRead(100);
    out_ += proc_.readAll().toStdString();
    return out_;
}

std::string BoardProcess::Received(const std::string& who) {
    out_ += proc_.readAll().toStdString();
    std::string bytes;
    std::istringstream lines(out_);
    for (std::string l; std::getline(lines, l);) {
        const size_t at = l.find(" < ");
        if (l.rfind(who, 0) != 0 || at == std::string::npos) continue;
        std::istringstream hex(l.substr(at + 3));
        for (std::string pair; hex >> pair;) bytes += static_cast<char>(std::stoi(pair, nullptr, 16));
    }
    return bytes;
}

std::vector<std::string> BoardProcess::SentPerConnection() {
    out_ += proc_.readAll().toStdString();
    std::map<unsigned long, std::string> byId;  // web-page and board connections share the numbering
    std::istringstream lines(out_);
    for (std::string l; std::getline(lines, l);) {
        const size_t at = l.find(" > ");
        if (l.rfind("board#", 0) != 0 || at == std::string::npos) continue;
        std::string& bytes = byId[std::stoul(l.substr(6, at - 6))];
        std::istringstream hex(l.substr(at + 3));
        for (std::string pair; hex >> pair;) bytes += static_cast<char>(std::stoi(pair, nullptr, 16));
    }
    std::vector<std::string> sent;
    for (auto& [id, bytes] : byId) sent.push_back(std::move(bytes));
    return sent;
}

}  // namespace zuduze::test
