// The connection dialogs: captions, texts, sizes and where they open.
#include <QLabel>
#include <QPushButton>

#include "dialogs/form1.h"
#include "dialogs/form3.h"
#include "dialogs/form7.h"
#include "screen/twips.h"
#include "tests/test_connection_fixture.h"
#include "tests/test_dialogs_util.h"
#include "core/old_runtime.h"

namespace zuduze::test {
namespace {

class ConnectionDialogsTest : public ConnTest {
protected:
    std::vector<QString> shown;
};

TEST_F(ConnectionDialogsTest, CaptionsTextsAndSizes) {
    TTY& w = Start();
    struct Case {
        std::function<QDialog*()> make;
        int width, height;
        std::vector<QString> buttons;
    };
    std::vector<Case> cases = {
        {[&] { return new Form1(w); }, 5568, 1368, {"&Si", "&No"}},
        {[&] { return new Form3(w); }, 5532, 1656, {"&Abbandona", "&Riprova", "Auto&matico"}},
        {[&] { return new Form7(w); }, 5556, 1296, {"&OK"}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QDialog> d(c.make());
        SCOPED_TRACE(d->metaObject()->className());
        EXPECT_EQ(d->windowTitle(), QStringLiteral("T A V   V O r"));
        EXPECT_EQ(d->size(), QSize(twips::ToPxX(c.width), twips::ToPxY(c.height)));
        std::vector<QString> buttons;
        for (auto* b : d->findChildren<QPushButton*>()) buttons.push_back(b->text());
        EXPECT_EQ(buttons, c.buttons);
    }
    // The texts as shown, each word whole.
    w.g.STprg = stprg::kOpen;
    answer = [&](QDialog& d) {
        auto* label = d.findChildren<QLabel*>().first();
        shown.push_back(label->text());
        EXPECT_EQ(CutCaption(label), "");
        d.reject();
    };
    for (int16_t state : {stprg::kOpen, stprg::kReadingPage}) {
        w.g.STprg = state;
        Form1 f(w);
        ShowModal(f);
    }
    w.conn.IPPort1.SetHostName("127.0.0.1");
    {
        Form3 f(w);
        ShowModal(f);
    }
    w.conn.IPPort1.SetHostName("");
    {
        Form3 f(w);
        ShowModal(f);
    }
    {
        Form7 f(w);
        ShowModal(f);
    }
    EXPECT_EQ(shown, (std::vector<QString>{"Confermi sconnessione ?", "Confermi interruzione ?", "Connessione fallita",
                                            "Name Server non disponibile", "Collegamento interrotto"}));
}

TEST_F(ConnectionDialogsTest, Form7EscapeActsAsOkAndAppliesAPendingChange) {
    TTY& w = Start(0);
    w.conn.SetCaption("&Disc");
    w.conn.localDisconnect = 1;
    w.g.nextgraf = std::string("001") + SingleText(w.WindowFontSize());
    Form7 f(w);
    ShowModal(f);  // the fixture closes it as Esc would
    EXPECT_EQ(w.conn.Caption(), "&Conn");
    EXPECT_EQ(w.g.emulation, Emulation::Vt100);
    EXPECT_TRUE(w.g.nextgraf.empty());
}

}  // namespace
}  // namespace zuduze::test
