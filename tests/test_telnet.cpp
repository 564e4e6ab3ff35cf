// The telnet layer on its own: what is stripped, what is answered, and that a
// cut anywhere between blocks changes neither.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/telnet.h"

namespace zuduze {
namespace {

using namespace telnet;

std::string B(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s += static_cast<char>(b);
    return s;
}

struct Case {
    const char* name;
    std::string in;
    std::string data;
    std::string answers;
};

TEST(TelnetTest, StripsAndAnswers) {
    const std::vector<Case> cases = {
        {"plain bytes pass", "\x0c\rPagina\x85", "\x0c\rPagina\x85", ""},
        {"IAC IAC is one data 255", "a" + B({IAC, IAC}) + "b", "a\xff" "b", ""},
        {"binary and SGA accepted both ways", B({IAC, DO, BINARY, IAC, WILL, SGA, IAC, WILL, BINARY, IAC, DO, SGA}), "",
         B({IAC, WILL, BINARY, IAC, DO, SGA, IAC, DO, BINARY, IAC, WILL, SGA})},
        {"echo, terminal type, window size refused",
         B({IAC, WILL, ECHO, IAC, DO, ECHO, IAC, DO, TTYPE, IAC, DO, NAWS}), "",
         B({IAC, DONT, ECHO, IAC, WONT, ECHO, IAC, WONT, TTYPE, IAC, WONT, NAWS})},
        {"a repeated request changes nothing, so no answer",
         B({IAC, DO, SGA, IAC, DO, SGA, IAC, DO, TTYPE, IAC, DO, TTYPE}), "", B({IAC, WILL, SGA, IAC, WONT, TTYPE})},
        {"refusal said once through a DO/DONT storm",
         B({IAC, DO, ECHO, IAC, DONT, ECHO, IAC, DO, ECHO, IAC, DONT, ECHO}), "", B({IAC, WONT, ECHO})},
        {"an accepted option turned off is confirmed once", B({IAC, DO, BINARY, IAC, DONT, BINARY, IAC, DONT, BINARY}),
         "", B({IAC, WILL, BINARY, IAC, WONT, BINARY})},
        {"DONT / WONT for what was never on: silence", B({IAC, DONT, TTYPE, IAC, WONT, ECHO}), "", ""},
        {"subnegotiation skipped, 255 inside it too",
         "x" + B({IAC, SB, TTYPE, 1, IAC, IAC, 'a', IAC, SE}) + "y", "xy", ""},
        {"a broken subnegotiation goes on to IAC SE", B({IAC, SB, NAWS, IAC, 'z', 'q', IAC, SE}) + "p", "p", ""},
        {"one-byte commands dropped", "a" + B({IAC, 241, IAC, 249}) + "b", "ab", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Telnet t;
        std::string data, answers;
        t.Receive(c.in, data, answers);
        EXPECT_EQ(data, c.data);
        EXPECT_EQ(answers, c.answers);
    }
}

TEST(TelnetTest, ACutAnywhereGivesTheSameResult) {
    const std::string stream = "Pag" + B({IAC, DO, ECHO, IAC, IAC, IAC, SB, 24, 0, 'v', 't', IAC, SE, IAC, WILL,
                                          SGA, IAC, DONT, ECHO, IAC, IAC}) + "ina";
    Telnet whole;
    std::string wantData, wantAnswers;
    whole.Receive(stream, wantData, wantAnswers);
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        Telnet t;
        std::string data, answers;
        t.Receive(std::string_view(stream).substr(0, cut), data, answers);
        t.Receive(std::string_view(stream).substr(cut), data, answers);
        EXPECT_EQ(data, wantData) << cut;
        EXPECT_EQ(answers, wantAnswers) << cut;
    }
    EXPECT_EQ(wantData, "Pag\xff\xff" "ina");
}

TEST(TelnetTest, EscapeDoublesEvery255) {
    EXPECT_EQ(Telnet::Escape(B({'a', 255, 255, 'b'})), B({'a', 255, 255, 255, 255, 'b'}));
    EXPECT_EQ(Telnet::Escape("*00\r"), "*00\r");
}

}  // namespace
}  // namespace zuduze
