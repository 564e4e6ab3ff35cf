// The board directory file: the lines it takes, the lines it reports and
// keeps, the first run, and a save that loses nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/boards.h"
#include "tests/test_store_util.h"

namespace zuduze {
namespace {

using BoardsFile = test::StoreDir;

TEST(BoardsLineTest, BadLinesAreReportedByNumberAndKept) {
    struct Case {
        const char* line;
        const char* reason;  // part of the message; "" = the line is taken
    };
    const std::vector<Case> cases = {
        {"Servizio; example.org; 6502; service; yes; prestel", ""},
        {"  Altra ;10.0.0.7;23;BOARD;No;VT100  ", ""},
        {"Senza porta; 10.0.0.7", "porta mancante"},
        {"Porta vuota; 10.0.0.7; ; board; no; prestel", "porta mancante"},
        {"Porta zero; 10.0.0.7; 0; board; no; prestel", "porta fuori da 1-65535"},
        {"Porta alta; 10.0.0.7; 65536; board; no; prestel", "porta fuori da 1-65535"},
        {"Porta parola; 10.0.0.7; telnet; board; no; prestel", "porta non valida"},
        {"Profilo; 10.0.0.7; 23; modem; no; prestel", "profilo sconosciuto"},
        {"Telnet; 10.0.0.7; 23; service; forse; prestel", "telnet"},
        {"Emulazione; 10.0.0.7; 23; service; no; ansi", "emulazione sconosciuta"},
        {"Host con spazio; a b; 23; service; no; prestel", "host non valido"},
        {"Troppi; h; 23; service; no; prestel; extra", "troppi campi"},
        {"; h; 23; service; no; prestel", "nome mancante"},
        {"\x01#nota; h; 23; service; no; prestel", "il nome non puo' cominciare con #"},
    };
    std::string text = std::string(kBoardsHeading) + "\n# mia nota\n\n";
    const std::string longName(500, 'n');
    const std::string longLine = longName + "; h; 23; service; no; prestel";
    for (const Case& c : cases) text += std::string(c.line) + "\n";
    text += longLine + "\r\n";

    const BoardDirectory d = ParseBoards(text);
    ASSERT_EQ(d.entries.size(), 2u);
    EXPECT_EQ(d.entries[0], (BoardEntry{"Servizio", "example.org", 6502, BoardProfile::Service, true, Emulation::Prestel}));
    EXPECT_EQ(d.entries[1], (BoardEntry{"Altra", "10.0.0.7", 23, BoardProfile::Board, false, Emulation::Vt100}));
    // Lines 1-3 are the heading, a comment and a blank.
    std::vector<std::string> want;
    int number = 4;
    for (const Case& c : cases) {
        if (*c.reason) want.push_back("riga " + std::to_string(number) + ": " + c.reason);
        ++number;
    }
    want.push_back("riga " + std::to_string(number) + ": nome troppo lungo");
    ASSERT_EQ(d.problems.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(d.problems[i].rfind(want[i], 0), 0u) << d.problems[i] << " / " << want[i];

    // Written back, every bad line and the comment are still there, as they stood.
    const std::string saved = FormatBoards(d);
    for (const Case& c : cases) {
        if (*c.reason) {
            EXPECT_NE(saved.find(std::string(c.line) + "\n"), std::string::npos) << c.line;
        }
    }
    EXPECT_NE(saved.find(longLine + "\n"), std::string::npos);
    EXPECT_NE(saved.find("# mia nota\n"), std::string::npos);
    const BoardDirectory again = ParseBoards(saved);
    EXPECT_EQ(again.entries, d.entries);
    EXPECT_EQ(again.otherLines, d.otherLines);
}

TEST(BoardsLineTest, AnEntryTypedInReadsBack) {
    // A separator or a control character in a name would cut the line.
    BoardEntry e{"Nome; con\tsegni", "h.example", 23, BoardProfile::Service, true, Emulation::Vt100};
    BoardEntry back;
    std::string reason;
    ASSERT_TRUE(ParseBoardLine(FormatBoardLine(e), &back, &reason)) << reason;
    EXPECT_EQ(back.name, "Nome  con segni");
    e.name = back.name;
    EXPECT_EQ(back, e);
}

TEST_F(BoardsFile, FirstRunWritesTheDemoBoardsTwoWaysIn) {
    const std::string path = Path("zuduze.boards");
    const BoardsLoad first = LoadBoards(path);
    ASSERT_TRUE(first.result.ok) << first.result.message;
    EXPECT_TRUE(first.created);
    const std::string text = Read(path);
    EXPECT_EQ(text.rfind("# ", 0), 0u);
    EXPECT_EQ(first.dir.entries, DefaultBoards().entries);
    ASSERT_EQ(first.dir.entries.size(), 2u);
    EXPECT_EQ(first.dir.entries[0].profile, BoardProfile::Page);
    EXPECT_EQ(first.dir.entries[0].port, 8080);
    EXPECT_EQ(first.dir.entries[1].profile, BoardProfile::Board);
    EXPECT_EQ(first.dir.entries[1].port, 4736);
    for (const BoardEntry& e : first.dir.entries) EXPECT_EQ(e.host, "127.0.0.1");

    // A second run reads what the first wrote, and does not write.
    Write(path, text + "rotta\n");
    const BoardsLoad second = LoadBoards(path);
    EXPECT_TRUE(second.result.ok);
    EXPECT_FALSE(second.created);
    EXPECT_EQ(second.dir.problems.size(), 1u);
    EXPECT_EQ(Read(path), text + "rotta\n");
}

TEST_F(BoardsFile, ATooLargeFileIsReadInPartAndNeverWrittenOver) {
    const std::string path = Path("zuduze.boards");
    std::string text;
    while (text.size() <= kMaxBoardsFile) text += "Una; h; 23; service; no; prestel\n";
    Write(path, text);
    const BoardsLoad b = LoadBoards(path);
    EXPECT_FALSE(b.result.ok);
    EXPECT_NE(b.result.message.find(path), std::string::npos);
    EXPECT_TRUE(b.dir.readOnly);
    EXPECT_FALSE(SaveBoards(path, b.dir).ok);
    EXPECT_EQ(Read(path), text);
}

}  // namespace
}  // namespace zuduze
