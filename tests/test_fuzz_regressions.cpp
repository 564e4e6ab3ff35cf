// Replays what the fuzz targets found (fuzz/regressions/TARGET) and a few
// composed worst cases through the same drivers and their rules.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <string>

#include "fuzz/drivers.h"
#include "tests/fake_host.h"

namespace zuduze::test {
namespace {

std::string Replay(const char* target, const std::string& input) {
    const fuzz::Target* t = fuzz::FindTarget(target);
    if (!t) return std::string("no target ") + target;
    return t->run(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

std::string Times(int n, const std::string& s) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// CEPT cells: a settings byte, then (operation, length, block) records.
std::string Record(uint8_t op, const std::string& block) {
    return std::string{static_cast<char>(op), static_cast<char>(block.size())} + block;
}

// VT100 and drawing: flags byte (connection state mod 6, 8 grey screen, 16
// some blocks model-only, 32 some blocks minimised, 128 CEPT), block size.
std::string Stream(int flags, int blockSize, const std::string& stream) {
    return std::string{static_cast<char>(flags), static_cast<char>(blockSize - 1)} + stream;
}

// Address page and handshake: a settings byte, then length-prefixed blocks.
std::string Blocks(uint8_t settings, std::initializer_list<std::string> blocks) {
    std::string s(1, static_cast<char>(settings));
    for (const std::string& b : blocks) s += static_cast<char>(b.size()) + b;
    return s;
}

// Telnet: the stream in the length-prefixed blocks of the driver, 255 bytes each.
std::string TelnetBlocks(const std::string& stream) {
    std::string s;
    for (size_t i = 0; i < stream.size(); i += 255) {
        const std::string b = stream.substr(i, 255);
        s += static_cast<char>(b.size()) + b;
    }
    return s;
}

class FuzzRegressions : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(TerminalFamily().isEmpty());
        fuzz::SetDrawingFont(QFont(TerminalFamily()));
    }
};

TEST_F(FuzzRegressions, FoundInputsPassTheirTarget) {
    int replayed = 0;
    for (const fuzz::Target& t : fuzz::Targets()) {
        QDir dir(QStringLiteral(ZZ_SOURCE_DIR "/fuzz/regressions/") + QLatin1String(t.name));
        for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
            const QByteArray b = f.readAll();
            EXPECT_EQ(Replay(t.name, std::string(b.constData(), static_cast<size_t>(b.size()))), "")
                << t.name << "/" << name.toStdString();
            ++replayed;
        }
    }
    if (replayed == 0) GTEST_SKIP() << "no findings kept yet";
}

TEST_F(FuzzRegressions, ComposedWorstCasesPassTheirTarget) {
    std::string every;
    for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
    std::string lf;
    for (int i = 0; i < 60; ++i) lf += "\xCD\x0A\xCC\x0B\x0A\x0A";
    const std::string vtCut = Times(20, "\x1B[1;4m\x1B[10;20H\x1B[2J\x1B[K\x1B" "7\x1B[?25hab\x1B[7;8m\x1B[1J\x1B[0m");
    const struct {
        const char* target;
        const char* name;
        std::string input;
    } cases[] = {
        {"cept_cells", "double height on every cell, then removed",
         std::string(1, '\0') + Record(0, std::string(255, '\xCD')) + Record(0, lf) +
             Record(0, "\x1E" + std::string(200, ' ')) + Record(6, "")},
        {"cept_cells", "cursor in a lower row while minimised, ticks",
         std::string(1, '\3') + Record(0, "\x11\x1E\xCD\xC8x\n") + Record(8 | 5, "") + Record(5, "") +
             Record(8 | 0x16, "") + Record(7, "")},
        {"cept_cells", "welcome then attributes over it",
         std::string(1, '\1') + Record(0x13, "") + Record(0, std::string(250, '\xDE')) + Record(0x93, "") +
             Record(4, std::string(250, '\x9D'))},
        {"vt100_cells", "huge numbers and hundreds of semicolons, one byte per call",
         Stream(2, 1, "\x1B[99999999999;99999999999Hx\x1B[" + Times(300, ";") + "H\x1B[4294967297Ay")},
        {"vt100_cells", "every byte value twice, grey screen, some calls model-only", Stream(8 | 16 | 2, 6, every + every)},
        {"vt100_cells", "sequences cut at every block end, some calls minimised", Stream(32 | 2, 3, vtCut)},
        {"vt100_cells", "many scrolls inside one call",
         Stream(2, 97, Times(200, "line\r\n") + "\x1B[7mend\x1B[5m" + Times(90, "w"))},
        {"vt100_cells", "an escape abandoned after 17 non-letters",
         Stream(2, 5, "\x1B[" + Times(17, "1") + "x\x1B[" + Times(40, "?") + "y")},
        {"vt100_cells", "8-bit bytes inside sequences", Stream(2, 4, "\x1B[\xB1\xBB\xB2H\x9B" "5A\xE1\xFF\x1B[2\xCA")},
        {"drawing", "VT100 scrolls and attributes on pixels",
         Stream(2, 7, Times(40, "row\x1B[1;4;7m\r\n") + vtCut)},
        {"drawing", "CEPT double height and mosaics on pixels",
         Stream(0x80 | 1, 50, "\f" + Times(30, "\x1B" "M\x1B" "Wab\x7F\x1B" "]x\r\n"))},
        {"address_page", "marker split over blocks, html copy", Blocks(0xFF, {"10.0.0.1\n*E", "OF", "*rest"})},
        {"address_page", "marker first, txt copy", Blocks(0x10, {"*EOF*", "1.2.3.4"})},
        {"address_page", "page past a small cap", Blocks(0x01, {std::string(200, '7')})},
        {"handshake", "CEPT FF and CR in different blocks", Blocks(0x10, {"noise\f", "\rpage"})},
        {"handshake", "VT100 clear after a DC4 in an earlier block",
         Blocks(0x11, {"x\x14", "y", "\x1B[2", "Jscreen"})},
        {"handshake", "CEPT start while VT100 is wanted, then the clear",
         Blocks(0x01, {"\f\r", std::string(100, 'z'), "\x1B[2J"})},
        {"config_file", "digits out of range and a huge font size", "95977" + std::string(1, '9') + "1e300\r\nx"},
        {"config_file", "one byte", "7"},
        {"config_file", "a line far past the limit", std::string(5000, '1')},
        {"function_keys", "short file with carets and line ends", "^M^^E\r\x1B" + std::string(250, '^')},
        {"function_keys", "long file with bytes the editor drops", Times(13, every.substr(0, 100))},
        {"function_keys", "no file", ""},
        {"caret_notation", "caret runs around M and E", Times(30, "^^M^E^") + "^"},
        {"caret_notation", "only bytes the editor drops", every.substr(0, 32) + every.substr(128)},
        {"memo_view", "the program's window of lone CRs", std::string(1, '\0') + std::string(32000, '\r')},
        {"memo_view", "the program's window without line ends", std::string(1, '\0') + std::string(32000, 'a')},
        {"memo_view", "a small window, CR LF split at every block end", "\x21" + Times(40, "abcdefghi\r\n")},
        {"memo_view", "a zero byte in the middle of CR LF lines", "\xF3" + Times(9, std::string("line\r\n\0x\r\n", 11))},
        {"telnet", "IAC at every block end", Times(40, std::string("\x02" "a\xFF" "\x02\xFF" "b" "\x02\xFD\x01"))},
        {"telnet", "a subnegotiation of 64 KB that holds IAC IAC",
         TelnetBlocks("\xFF\xFA\x18" + Times(16384, "ab\xFF\xFF") + "\xFF\xF0page")},
        {"telnet", "DO / DONT and WILL / WONT storms on every option", TelnetBlocks(Times(2, [] {
             std::string s;
             for (int o = 0; o < 256; ++o)
                 for (const char* v : {"\xFD", "\xFE", "\xFB", "\xFC"}) s += std::string("\xFF") + v + static_cast<char>(o);
             return s;
         }()))},
        {"telnet", "an unended subnegotiation", TelnetBlocks("x\xFF\xFA\x1F" + every)},
        {"boards_file", "a name of 500 characters, CR LF, two headings",
         std::string(500, 'n') + "; h; 1; board; no; prestel\r\n# a\r\n# a\r\nok; h; 65535; service; si; VT100"},
        {"boards_file", "separators and control bytes everywhere", Times(3, every) + ";;;;;\n;\n"},
    };
    for (const auto& k : cases) EXPECT_EQ(Replay(k.target, k.input), "") << k.target << ": " << k.name;
}

}  // namespace
}  // namespace zuduze::test
