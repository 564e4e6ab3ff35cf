// The connection (placeholder until the connection lands).
#include "net/connection.h"

#include "app/inet.h"

namespace zuduze {

Connection::Connection(TTY& w) : w_(w) {}
Connection::~Connection() = default;
void Connection::DataArrival(std::string) {}
void Connection::SendBuffered(const std::string&) {}
bool Connection::SendAtOnce(const std::string&, bool) { return true; }
void Connection::ForcedDisconnect() {}
void Connection::Disconnect() {}
void Connection::Command2Click() {}
void Connection::OnTimer2() { w_.Timer2.SetEnabled(false); }
void Connection::OnTimer3() {}
void Connection::OnTimer5() {}
void Connection::OnTimer6() {}
void Connection::OnTimer7() {}
void Connection::Close() {}

}  // namespace zuduze
