// The Windows-1252 table between byte texts and the user interface.
#include <QStringDecoder>
#include <gtest/gtest.h>

#include "core/cp1252.h"

namespace zuduze {
namespace {

TEST(Cp1252, EveryByteComesBackAndTheSetAgreesWithTheSystemCodec) {
    std::string all;
    for (int b = 1; b <= 0xFF; ++b) all += static_cast<char>(b);
    EXPECT_EQ(ToCp1252(FromCp1252(all), '?'), all);
    QStringDecoder decoder("windows-1252");
    if (!decoder.isValid()) GTEST_SKIP() << "no windows-1252 codec in this Qt build";
    for (int b = 0x80; b <= 0xFF; ++b) {
        const char byte = static_cast<char>(b);
        const QString u = decoder.decode(QByteArrayView(&byte, 1));
        ASSERT_EQ(u.size(), 1);
        EXPECT_EQ(FromCp1252(std::string_view(&byte, 1)), u) << std::hex << b;
    }
}

TEST(Cp1252, TypographicCharactersAndWhatTheSetLacks) {
    struct Case {
        QString text;
        char missing;
        std::string bytes;
    } cases[] = {
        {QString::fromUtf8("’ € “ ” …"), '?', "\x92 \x80 \x93 \x94 \x85"},
        {QString::fromUtf8("perché"), '?', "perch\xE9"},
        {QString::fromUtf8("Ω→"), '?', "??"},
        {QString::fromUtf8("Ω→"), 0, ""},                 // dropped
        {QString::fromUtf8("a\U0001F600b"), '?', "a?b"},  // one character beyond 16 bits
        {QString(QChar(0x80)), '?', "?"},                 // a C1 control the set replaced by €
    };
    for (const Case& c : cases) EXPECT_EQ(ToCp1252(c.text, c.missing), c.bytes) << c.text.toStdString();
}

}  // namespace
}  // namespace zuduze
