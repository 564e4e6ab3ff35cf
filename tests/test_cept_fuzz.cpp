// Replays the fuzz target's findings (cept/fuzz/regressions) and a few
// composed worst cases through the fuzz driver and its range checks.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "cept/fuzz/cept_fuzz_driver.h"

namespace zuduze::test {
namespace {

std::string Record(uint8_t op, const std::string& block) {
    std::string s(1, static_cast<char>(op));
    s += static_cast<char>(block.size());
    return s + block;
}

TEST(CeptFuzzRegressions, FoundInputsStayInRange) {
    QDir dir(QStringLiteral(ZZ_SOURCE_DIR "/cept/fuzz/regressions"));
    int replayed = 0;
    for (const QString& name : dir.entryList(QDir::Files)) {
        if (name.endsWith(".md")) continue;
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray b = f.readAll();
        EXPECT_EQ(fuzz::RunCeptInput(reinterpret_cast<const uint8_t*>(b.constData()), static_cast<size_t>(b.size())), "")
            << name.toStdString();
        ++replayed;
    }
    if (replayed == 0) GTEST_SKIP() << "no findings kept yet";
}

TEST(CeptFuzzRegressions, ComposedWorstCasesStayInRange) {
    const std::string dh(255, '\xCD');
    std::string lf;
    for (int i = 0; i < 60; ++i) lf += "\xCD\x0A\xCC\x0B\x0A\x0A";
    const struct {
        const char* name;
        std::string input;
    } cases[] = {
        {"double height on every cell, then removed", std::string(1, '\0') + Record(0, dh) + Record(0, lf) +
                                                          Record(0, "\x1E" + std::string(200, ' ')) + Record(6, "")},
        {"cursor in a lower row while minimised, ticks", std::string(1, '\3') + Record(0, "\x11\x1E\xCD\xC8x\n") +
                                                             Record(8 | 5, "") + Record(5, "") + Record(8 | 0x16, "") +
                                                             Record(7, "")},
        {"welcome then attributes over it", std::string(1, '\1') + Record(0x13, "") + Record(0, std::string(250, '\xDE')) +
                                                Record(0x93, "") + Record(4, std::string(250, '\x9D'))},
    };
    for (const auto& k : cases)
        EXPECT_EQ(fuzz::RunCeptInput(reinterpret_cast<const uint8_t*>(k.input.data()), k.input.size()), "") << k.name;
}

}  // namespace
}  // namespace zuduze::test
