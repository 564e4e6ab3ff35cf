// The connection: the socket control IPPort1, the data path, the step
// machine of Timer6 with its watchdogs, and the address discovery.
#pragma once

#include <string>

namespace zuduze {

class TTY;

class Connection {
public:
    explicit Connection(TTY& w);
    ~Connection();

    // Data path
    void DataArrival(std::string text);
    // Typed keys: echoed while connected, buffered, sent at CR or 512 characters.
    void SendBuffered(const std::string& typed);
    // Soft keys, switch requests: sent at once; false when the write failed
    // (the caller finishes and then calls ForcedDisconnect).
    bool SendAtOnce(const std::string& message, bool appendToBuffer = false);
    void ForcedDisconnect();
    void Disconnect();

    // Command2 ("&Conn" / "&Disc" / "&Stop")
    void Command2Click();

    // Timer handlers
    void OnTimer2();
    void OnTimer3();
    void OnTimer5();
    void OnTimer6();
    void OnTimer7();

    // Closes the socket (shut-down).
    void Close();

    // The address-page web host, HOST or HOST:PORT.
    std::string addressHost = "127.0.0.1:8080";

private:
    TTY& w_;
};

}  // namespace zuduze
