// Memo capture: the exact record bytes and appending to the memo file.
#include <string>

#include "store/memo.h"
#include "tests/test_store_util.h"

namespace zuduze {
namespace {

constexpr MemoTime kWhen{2024, 3, 7, 9, 5, 3};
const std::string kHeader = "--== 03-07-2024 09:05:03 ==--";

class MemoCapture : public test::StoreDir {
protected:
    std::string mem = Path("zuduze.mem");
    MemoClock clock = [] { return kWhen; };
};

TEST(MemoHeaderText, TwoDigitFieldsFourDigitYear) {
    EXPECT_EQ(MemoHeader(kWhen), kHeader);
    EXPECT_EQ(MemoHeader({1999, 12, 31, 23, 59, 58}), "--== 12-31-1999 23:59:58 ==--");
}

TEST_F(MemoCapture, BlankVt100Screen) {
    const MemoResult r = CaptureMemo(mem, std::string(24 * 80, ' '), Emulation::Vt100, clock);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.message, "Pagina memorizzata");
    EXPECT_EQ(Read(mem), "\r" + kHeader + "\r" + std::string(25, '\r') + "\r\n");
}

TEST_F(MemoCapture, CeptLinesOfFortyWithoutTrailingBlanks) {
    std::string page(24 * 40, ' ');
    page.replace(0, 5, "HELLO");
    page.replace(40, 40, std::string(40, 'x'));
    page.replace(23 * 40 + 2, 3, "a b");
    page[23 * 40 + 39] = '\t';
    std::string lines = "HELLO\r" + std::string(40, 'x') + "\r" + std::string(21, '\r') + "  a b" +
                        std::string(34, ' ') + "\t\r" + "\r";
    EXPECT_EQ(MemoRecord(page, Emulation::Prestel, kWhen), "\r" + kHeader + "\r" + lines + "\r\n");
}

TEST_F(MemoCapture, PageOfOtherLengthLosesNothing) {
    // 85 characters in VT100: one full line, the five left over, no empty line.
    const std::string page = std::string(80, 'v') + "12345";
    EXPECT_EQ(MemoRecord(page, Emulation::Vt100, kWhen), "\r" + kHeader + "\r" + std::string(80, 'v') + "\r12345\r\r\n");
    EXPECT_EQ(MemoRecord("", Emulation::Prestel, kWhen), "\r" + kHeader + "\r\r\r\n");
}

TEST_F(MemoCapture, CapturesAppendToWhatIsThere) {
    Write(mem, "old text\r\n");
    const std::string page(24 * 40, 'c');
    EXPECT_TRUE(CaptureMemo(mem, page, Emulation::Prestel, clock).ok);
    EXPECT_TRUE(CaptureMemo(mem, page, Emulation::Prestel, clock).ok);
    const std::string record = MemoRecord(page, Emulation::Prestel, kWhen);
    EXPECT_EQ(record.front(), '\r');
    EXPECT_EQ(Read(mem), "old text\r\n" + record + record);
}

TEST_F(MemoCapture, UnwritableFileGivesAnotherStatus) {
    for (const std::string& target : {UnwritablePath("zuduze.mem"), Path("dir.mem")}) {
        SCOPED_TRACE(target);
        std::filesystem::create_directory(Path("dir.mem"));
        const MemoResult r = CaptureMemo(target, std::string(960, ' '), Emulation::Prestel, clock);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.message.empty());
        EXPECT_NE(r.message, "Pagina memorizzata");
        EXPECT_NE(r.detail.find(target), std::string::npos) << r.detail;
    }
}

}  // namespace
}  // namespace zuduze
