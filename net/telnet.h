// Telnet for the services that speak it on their port: the negotiation is
// taken out of the received bytes and answered, so that only page bytes go on.
// Pure byte work, free of the socket, so that any stream can be tried on it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zuduze {

namespace telnet {
constexpr unsigned char IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
constexpr unsigned char BINARY = 0, ECHO = 1, SGA = 3, TTYPE = 24, NAWS = 31;
}  // namespace telnet

class Telnet {
public:
    // Appends the page bytes of a received block to data and the replies to
    // answers. Sequences may be cut anywhere between blocks. Memory stays
    // fixed whatever comes: a subnegotiation is skipped, never kept.
    void Receive(std::string_view in, std::string& data, std::string& answers);

    // Outgoing bytes with every 255 doubled.
    static std::string Escape(std::string_view out);

    // True when the option is on for this side (we do it) or the peer's (it does it).
    bool Ours(unsigned char option) const { return ours_[option] == On; }
    bool Peers(unsigned char option) const { return peers_[option] == On; }

    // A new connection starts from no options.
    void Reset() { *this = Telnet(); }

private:
    // Only binary transmission and suppress-go-ahead are taken, both ways.
    static bool Accepted(unsigned char option);
    void Negotiate(unsigned char verb, unsigned char option, std::string& answers);

    enum Parse : uint8_t { Data, Iac, Verb, Sub, SubIac };
    // Off: never asked; On: agreed; Refused: asked and turned down, so a
    // repeated request gets no second refusal and no loop can start.
    enum OptionState : uint8_t { Off, On, Refused };
    Parse parse_ = Data;
    unsigned char verb_ = 0;
    std::array<OptionState, 256> ours_{};
    std::array<OptionState, 256> peers_{};
};

}  // namespace zuduze
