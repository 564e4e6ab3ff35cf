// Telnet negotiation: the received stream's parser and the option replies.
#include "net/telnet.h"

namespace zuduze {

using namespace telnet;

bool Telnet::Accepted(unsigned char option) { return option == BINARY || option == SGA; }

void Telnet::Receive(std::string_view in, std::string& data, std::string& answers) {
    for (const char ch : in) {
        const auto c = static_cast<unsigned char>(ch);
        switch (parse_) {
            case Data:
                if (c == IAC)
                    parse_ = Iac;
                else
                    data += ch;
                break;
            case Iac:
                if (c == IAC) {
                    data += ch;  // a data byte 255
                    parse_ = Data;
                } else if (c >= WILL) {
                    verb_ = c;
                    parse_ = Verb;
                } else if (c == SB) {
                    parse_ = Sub;
                } else {
                    parse_ = Data;  // NOP, GA, AYT and the rest: one byte each, nothing to do
                }
                break;
            case Verb:
                Negotiate(verb_, c, answers);
                parse_ = Data;
                break;
            case Sub:
                // We take no option that subnegotiates: its content is skipped.
                if (c == IAC) parse_ = SubIac;
                break;
            case SubIac:
                // IAC SE ends it; IAC IAC is a 255 inside it; anything else is
                // a broken sequence, and the subnegotiation goes on.
                parse_ = c == SE ? Data : Sub;
                break;
        }
    }
}

// A request that would change nothing gets no answer, and a refusal is said
// once per option: two sides that each refuse cannot answer each other forever.
void Telnet::Negotiate(unsigned char verb, unsigned char option, std::string& answers) {
    const bool ours = verb == DO || verb == DONT;
    const bool on = verb == DO || verb == WILL;
    OptionState& state = ours ? ours_[option] : peers_[option];
    auto answer = [&](unsigned char reply) {
        answers += static_cast<char>(IAC);
        answers += static_cast<char>(reply);
        answers += static_cast<char>(option);
    };
    if (on) {
        if (state == On) return;
        if (Accepted(option)) {
            state = On;
            answer(ours ? WILL : DO);
        } else if (state == Off) {
            state = Refused;
            answer(ours ? WONT : DONT);
        }
    } else if (state == On) {
        state = Off;
        answer(ours ? WONT : DONT);
    }
}

std::string Telnet::Escape(std::string_view out) {
    std::string s;
    s.reserve(out.size());
    for (const char ch : out) {
        s += ch;
        if (static_cast<unsigned char>(ch) == IAC) s += ch;
    }
    return s;
}

}  // namespace zuduze
