// The main window as the connection's host: the soft keys' and Command2's
// look as the connection sets them, and the decoder its blocks go to.
#include <QLabel>

#include "tests/test_connection_fixture.h"

namespace zuduze::test {
namespace {

using WindowHostTest = ConnTest;

TEST_F(WindowHostTest, SoftKeysAndCaptionShowTheConnection) {
    TTY& w = Start();
    ConnectionHost& host = w;
    host.SetSoftKeysConnected(true, 8);
    for (size_t i = 0; i <= 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(w.softKeys.Label2[i]->font().bold());
        EXPECT_TRUE(w.softKeys.Label2[i]->styleSheet().contains(QStringLiteral("color: rgb(0,0,0)")));
    }
    host.SetSoftKeysConnected(false, 7);
    for (size_t i = 0; i <= 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(w.softKeys.Label2[i]->font().bold());
        EXPECT_TRUE(w.softKeys.Label2[i]->styleSheet().contains(QStringLiteral("color: rgb(128,128,128)")));
    }
    EXPECT_TRUE(w.softKeys.Label2[8]->font().bold()) << "only the keys asked for change";
    host.SetCommand2Caption("&Disc");
    EXPECT_EQ(w.topBar.Command2->text(), Shown("&Disc"));
}

TEST_F(WindowHostTest, BlocksGoToTheDecoderOfTheCurrentEmulation) {
    for (int16_t emulation : {0, 1}) {
        SCOPED_TRACE(emulation);
        TTY& w = Start(emulation);
        ConnectionHost& host = w;
        const std::string other = emulation == 0 ? VtPage() : CeptPage();
        host.WriteDecoder(emulation == 0 ? "\x0c" "BLOCCO" : "\x1b[2J\x1b[1;1HBLOCCO");
        EXPECT_EQ((emulation == 0 ? CeptPage() : VtPage()).rfind("BLOCCO", 0), 0u);
        EXPECT_EQ(emulation == 0 ? VtPage() : CeptPage(), other);
        host.ShowWelcome();
        EXPECT_EQ((emulation == 0 ? CeptPage() : VtPage()).find("BLOCCO"), std::string::npos);
        tty_.reset();
    }
}

}  // namespace
}  // namespace zuduze::test
