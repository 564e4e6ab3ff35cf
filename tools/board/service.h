// The demo board as a character-at-a-time viewdata service: a start page on
// connect, every key echoed by the service, "*NNN#" and "#" to move between a
// handful of pages; optionally behind telnet, which it negotiates first.
#pragma once

#include <QObject>
#include <string>

#include "board.h"

class QTcpSocket;

namespace board {

// The service's pages, CEPT bytes each from the clear screen on; the page
// numbers in the order "#" walks them.
std::string ServicePage(const std::string& id, bool telnet);
const std::vector<std::string>& ServicePageIds();
// What the service sends first with telnet on: its option requests.
std::string ServiceNegotiation();

class ServiceSession : public QObject {
    Q_OBJECT
public:
    ServiceSession(QTcpSocket* socket, const Options& options, int id);

private:
    void OnReadyRead();
    void Key(unsigned char c);
    void Show(const std::string& id);
    void Send(const std::string& bytes);

    QTcpSocket* socket_;
    const Options& options_;
    int id_;
    size_t page_ = 0;  // index into ServicePageIds
    bool command_ = false;  // a "*" was typed: digits follow up to "#"
    std::string digits_;
    // Telnet from the client: its answers are taken out before the keys.
    enum { Data, Iac, Verb, Sub, SubIac } parse_ = Data;
};

}  // namespace board
