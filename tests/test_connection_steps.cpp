// The step machine from "&Conn" to the open line against servers in this
// process: the page request, the html/txt fallback, the failure dialog and its
// answers, the automatic retry, "&Stop", "&Disc" and the watchdogs.
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "dialogs/form1.h"
#include "dialogs/form3.h"
#include "tests/test_connection_fixture.h"

namespace zuduze::test {
namespace {

const std::string kHtmlRequest = "GET /ZorazozOzariz/Park/1326/ip.html\n\n";
const std::string kTxtRequest = "GET /ZorazozOzariz/Park/1326/ip.txt\n\n";

// A port on 127.0.0.1 where nobody listens: connects are refused.
int RefusingPort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

class StepsTest : public ConnTest {
protected:
    bool Open() const { return tty_->g.STprg == stprg::kOpen && tty_->conn.STcon == stcon::kOpen; }
    bool Idle() const {
        const TTY& w = *tty_;
        return w.g.STprg == stprg::kIdle && !w.Timer6.Enabled() && !w.Timer3.Enabled() && w.conn.Caption() == "&Conn";
    }
    // Answers Form3 with its buttons in turn ("" closes it without an answer), and Form1 with "&Si".
    void Answer(std::vector<std::string> form3Answers) {
        form3Answers_ = std::move(form3Answers);
        answer = [this](QDialog& d) {
            if (auto* f = qobject_cast<Form3*>(&d)) {
                form3Texts.push_back(f->Label1->text());
                const std::string a = form3Answers_.empty() ? "Abbandona" : form3Answers_.front();
                if (!form3Answers_.empty()) form3Answers_.erase(form3Answers_.begin());
                if (a == "Abbandona") f->Command1->click();
                else if (a == "Riprova") f->Command2->click();
                else if (a == "Automatico") f->Command3->click();
                else f->reject();
            } else if (auto* f1 = qobject_cast<Form1*>(&d)) {
                form1Texts.push_back(f1->Label1->text());
                f1->Command1->click();
            } else {
                d.reject();
            }
        };
    }
    std::vector<QString> form3Texts, form1Texts;

private:
    std::vector<std::string> form3Answers_;
};

// Over a fake host: the steps, the page requests, the watchdogs.
class StepsHostTest : public HostTest {
protected:
    bool Open() const { return host_->g.STprg == stprg::kOpen && host_->conn.STcon == stcon::kOpen; }
    bool Idle() const {
        const FakeConnectionHost& h = *host_;
        return h.g.STprg == stprg::kIdle && !h.timer6.Enabled() && !h.timer3.Enabled() && h.conn.Caption() == "&Conn";
    }
};

TEST_F(StepsHostTest, ConnReachesTheBoardWithTheExactRequestAndTrace) {
    FakeConnectionHost& h = Start();
    h.conn.Command2Click();
    EXPECT_NE(h.Written(0).find("Collegamento in corso - Attendere"), std::string::npos);
    ASSERT_TRUE(RunUntil([&] { return Open(); })) << Trace();
    Settle(50);
    ASSERT_EQ(web.server.Accepted(), 1u);
    EXPECT_EQ(web.server.Received(0), kHtmlRequest) << "the path, two LF, nothing else";
    EXPECT_EQ(h.conn.IPPort1.RemotePort(), board.server.Port());
    EXPECT_EQ(h.caption, "&Disc");
    EXPECT_TRUE(h.softKeysConnected);
    EXPECT_EQ(h.softKeysLast, 8);
    EXPECT_EQ(h.raises, 1);
    EXPECT_EQ(h.topBarDisables, 2) << "during each lookup";
    EXPECT_TRUE(h.topBarEnabled);
    EXPECT_TRUE(h.timer2.Enabled());
    EXPECT_TRUE(h.Written(0).ends_with(board.greeting)) << "the first screen is shown";
    EXPECT_TRUE(h.dialogs.empty());

    const std::string t = Trace();
    size_t at = 0;
    for (const char* line : {"T6 STprg  0STcon  0", "T6 DNS reply 127.0.0.1", "Connected desc  [OK] status  0",
                             "T6 GET ip html", "datain IP [127.0.0.1\n*EOF*]", "T6  IP [127.0.0.1]",
                             "T6  RNS\r", "T6  RNS reply [localhost]", "T6  chiamata a [127.0.0.1]",
                             "T6 STprg  2STcon  7"}) {
        const size_t p = t.find(line, at);
        EXPECT_NE(p, std::string::npos) << line << "\n" << t;
        if (p != std::string::npos) at = p;
    }
    EXPECT_EQ(TraceCount("Ready to send"), 2) << "after each connect";
}

TEST_F(StepsHostTest, PageInThreeBlocksGivesTheBoardAddress) {
    BoardPeer other(QHostAddress(QStringLiteral("127.0.0.7")));
    if (!other.server.Listening()) GTEST_SKIP() << "127.0.0.7 not available";
    FakeConnectionHost& h = Start();
    h.conn.boardPort = other.server.Port();
    web.hold = true;
    h.conn.Command2Click();
    ASSERT_TRUE(RunUntil([&] { return web.requests.size() == 1 && h.g.STprg == stprg::kReadingPage; }));
    EXPECT_EQ(h.conn.Caption(), "&Stop");
    web.server.Send(0, "127.0.");
    ASSERT_TRUE(RunUntil([&] { return h.conn.boardAddress == "127.0."; }));
    web.server.Send(0, "0.7\n*E");
    ASSERT_TRUE(RunUntil([&] { return h.conn.boardAddress == "127.0.0.7\n*E"; }));
    EXPECT_EQ(h.g.STprg, stprg::kReadingPage);
    web.server.Send(0, "OF*");
    ASSERT_TRUE(RunUntil([&] { return Open(); }));
    EXPECT_EQ(h.conn.boardAddress, "127.0.0.7");
    EXPECT_EQ(h.conn.IPPort1.HostAddress(), "127.0.0.7");
    EXPECT_EQ(other.server.Accepted(), 1u);
    EXPECT_EQ(board.server.Accepted(), 0u);
}

TEST_F(StepsHostTest, UnreadableHtmlCopyFetchesTheTxtCopy) {
    const std::vector<std::string> htmlPages = {"manutenzione\n*EOF*", "\n*EOF*", "*EOF*", "", "0.0.0.1\n*EOF*"};
    for (const std::string& page : htmlPages) {
        SCOPED_TRACE(page);
        WebHost fresh;
        fresh.pages["html"] = page;
        FakeConnectionHost& h = Start();
        h.conn.addressHost = "127.0.0.1:" + std::to_string(fresh.server.Port());
        h.conn.Command2Click();
        ASSERT_TRUE(RunUntil([&] { return Open(); }));
        ASSERT_EQ(fresh.requests.size(), 2u);
        EXPECT_EQ(fresh.requests[0], kHtmlRequest);
        EXPECT_EQ(fresh.requests[1], kTxtRequest);
        EXPECT_EQ(h.conn.addressPageExt, "txt");
        host_.reset();
    }
}

TEST_F(StepsHostTest, PageWithoutMarkerIsJudgedWhenTheServerCloses) {
    web.pages["html"] = "  127.0.0.1\r\n";
    FakeConnectionHost& h = Start();
    h.conn.Command2Click();
    ASSERT_TRUE(RunUntil([&] { return Open(); }));
    EXPECT_EQ(h.conn.boardAddress, "  127.0.0.1\r\n") << "untrimmed; the socket control takes off the blanks";
    EXPECT_EQ(web.requests.size(), 1u);
}

TEST_F(StepsTest, RefusedBoardAndTheSameTxtAddressFailWithoutASecondConnect) {
    TTY& w = Start();
    w.conn.boardPort = RefusingPort();
    Answer({"Abbandona"});
    w.conn.Command2Click();
    ASSERT_TRUE(RunUntil([&] { return !dialogsSeen.empty() && Idle(); }));
    EXPECT_EQ(dialogsSeen, std::vector<std::string>{"zuduze::Form3"});
    EXPECT_EQ(form3Texts, std::vector<QString>{QStringLiteral("Connessione fallita")});
    EXPECT_EQ(TraceCount("T6  chiamata a ["), 1);
    ASSERT_EQ(web.requests.size(), 2u);
    EXPECT_EQ(web.requests[1], kTxtRequest);
    EXPECT_EQ(w.conn.addressPageExt, "html") << "the next attempt starts with the html copy";
    EXPECT_EQ(CeptPage().find("Collegamento in corso"), std::string::npos);
}

TEST_F(StepsHostTest, TxtCopyWithAnotherAddressStaysChosenForTheRetry) {
    FakeConnectionHost& h = Start();
    h.conn.boardPort = RefusingPort();
    web.pages["txt"] = "127.0.0.7\n*EOF*";
    h.form3Answers = {Connection::kAnswerRetry, Connection::kAnswerAbandon};
    h.conn.Command2Click();
    ASSERT_TRUE(RunUntil([&] { return h.dialogs.size() == 2 && Idle(); }, 5000));
    ASSERT_EQ(web.requests.size(), 3u);
    EXPECT_EQ(web.requests[0], kHtmlRequest);
    EXPECT_EQ(web.requests[1], kTxtRequest);
    EXPECT_EQ(web.requests[2], kTxtRequest);
    EXPECT_EQ(TraceCount("T6  chiamata a [127.0.0.7]"), 2);
}

TEST_F(StepsTest, FailureDialogAnswers) {
    struct Case {
        std::vector<std::string> answers;
        size_t dialogs, lookups;
    };
    const Case cases[] = {
        {{"Abbandona"}, 1, 1},
        {{"", "", "Abbandona"}, 3, 1},  // closed without an answer: asked again
        {{"Riprova", "Abbandona"}, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialogs);
        dialogsSeen.clear();
        form3Texts.clear();
        TTY& w = Start();
        int lookups = 0;
        w.conn.IPPort1.SetForwardLookup([&lookups](const std::string& name, IPPort::LookupDone done) {
            EXPECT_EQ(name, "localhost");
            ++lookups;
            done("");
        });
        w.conn.addressHost = "localhost";
        Answer(c.answers);
        w.conn.Command2Click();
        ASSERT_TRUE(RunUntil([&] { return dialogsSeen.size() == c.dialogs && Idle(); }));
        EXPECT_EQ(static_cast<size_t>(lookups), c.lookups);
        EXPECT_EQ(form3Texts.back(), QStringLiteral("Name Server non disponibile"));
        EXPECT_EQ(web.server.Accepted(), 0u);
        tty_.reset();
    }
}

TEST_F(StepsTest, AutomaticRetryWaitsTwentySecondsThenSeventyWithoutAsking) {
    TTY& w = Start();
    w.conn.addressHost = "localhost";
    int lookups = 0;
    w.conn.IPPort1.SetForwardLookup([&lookups](const std::string&, IPPort::LookupDone done) {
        ++lookups;
        done("");
    });
    Answer({"Automatico"});
    // Timer3 ticks until the step machine wakes.
    auto ticksToWake = [&] {
        int n = 0;
        while (!w.Timer6.Enabled() && n < 20) {
            EXPECT_TRUE(w.Timer3.Enabled());
            w.Timer3.Tick();
            ++n;
        }
        return n;
    };
    w.conn.Command2Click();
    ASSERT_TRUE(RunUntil([&] { return w.conn.STcon == stcon::kResume && !w.Timer6.Enabled(); }));
    EXPECT_EQ(ticksToWake(), 2);
    for (int round = 0; round < 2; ++round) {
        w.Timer6.Tick();
        EXPECT_EQ(w.conn.STcon, stcon::kResume);
        EXPECT_EQ(ticksToWake(), 7);
    }
    EXPECT_EQ(lookups, 3);
    EXPECT_EQ(dialogsSeen.size(), 1u) << "asked once only";

    // "&Stop" during the wait ends it; a new "&Conn" asks again.
    EXPECT_EQ(w.conn.Caption(), "&Stop");
    w.conn.Command2Click();
    EXPECT_EQ(form1Texts, std::vector<QString>{QStringLiteral("Confermi interruzione ?")});
    ASSERT_TRUE(RunUntil([&] { return Idle(); }));
    w.Timer3.Tick();
    w.Timer7.Tick();
    Settle(30);
    EXPECT_EQ(lookups, 3);
    Answer({"Abbandona"});
    w.conn.Command2Click();
    ASSERT_TRUE(RunUntil([&] { return dialogsSeen.size() == 3 && Idle(); }));
    EXPECT_EQ(dialogsSeen.back(), "zuduze::Form3");
}

TEST_F(StepsTest, StopDuringTheFetchReturnsToIdleAndLaterTicksChangeNothing) {
    TTY& w = Start();
    web.hold = true;
    Answer({});
    w.conn.Command2Click();
    ASSERT_TRUE(RunUntil([&] { return web.requests.size() == 1 && w.g.STprg == stprg::kReadingPage; }));
    w.conn.Command2Click();
    EXPECT_EQ(form1Texts, std::vector<QString>{QStringLiteral("Confermi interruzione ?")});
    EXPECT_EQ(w.g.STprg, stprg::kIdle);
    EXPECT_EQ(w.topBar.Command2->text(), Shown("&Conn"));
    const std::string page = CeptPage();
    EXPECT_EQ(page.find("Collegamento"), std::string::npos);
    EXPECT_EQ(page.substr(23 * 40 + 3, 35), std::string(35, ' ')) << "the bottom row is erased";
    Settle(30);
    w.Timer3.Tick();
    w.Timer7.Tick();
    Settle(30);
    EXPECT_EQ(w.g.STprg, stprg::kIdle);
    EXPECT_EQ(web.server.Accepted(), 1u);
    EXPECT_EQ(board.server.Accepted(), 0u);
    EXPECT_EQ(dialogsSeen, std::vector<std::string>{"zuduze::Form1"});
    EXPECT_EQ(CeptPage(), page);
}

TEST_F(StepsTest, FailureWhileTheConfirmationIsOpenTakesItsPlace) {
    TTY& w = Start();
    web.hold = true;
    w.conn.Command2Click();
    ASSERT_TRUE(RunUntil([&] { return web.requests.size() == 1 && w.g.STprg == stprg::kReadingPage; }));
    bool form1Hidden = false;
    answer = [&](QDialog& d) {
        if (auto* f1 = qobject_cast<Form1*>(&d)) {
            // "&Stop" is left unanswered while the page server gives up and no
            // name server answers for the txt copy.
            w.conn.addressHost = "localhost";
            web.server.Close(0);
            RunUntil([&] { return dialogsSeen.size() == 2; });
            form1Hidden = !f1->isVisible();
            if (!form1Hidden) f1->reject();
        } else if (auto* f3 = qobject_cast<Form3*>(&d)) {
            f3->Command1->click();
        }
    };
    w.conn.Command2Click();
    EXPECT_EQ(dialogsSeen, (std::vector<std::string>{"zuduze::Form1", "zuduze::Form3"}));
    EXPECT_TRUE(form1Hidden);
    EXPECT_TRUE(RunUntil([&] { return Idle(); }));
}

TEST_F(StepsTest, DiscAsksAndClosesWithoutTheInterruptedDialog) {
    TTY& w = Start();
    w.conn.Command2Click();
    ASSERT_TRUE(RunUntil([&] { return Open(); }));
    answer = [](QDialog& d) { qobject_cast<Form1*>(&d)->Command2->click(); };  // "&No"
    w.conn.Command2Click();
    EXPECT_TRUE(Open());
    Answer({});
    w.conn.Command2Click();
    EXPECT_EQ(form1Texts, std::vector<QString>{QStringLiteral("Confermi sconnessione ?")});
    ASSERT_TRUE(RunUntil([&] { return Idle(); }));
    EXPECT_EQ(dialogsSeen, (std::vector<std::string>{"zuduze::Form1", "zuduze::Form1"}));
    EXPECT_FALSE(w.softKeys.Label2[0]->font().bold());
    EXPECT_FALSE(w.Timer2.Enabled());
    EXPECT_EQ(CeptPage().find("BENVENUTI"), std::string::npos) << "the welcome page is back";
    ASSERT_TRUE(RunUntil([&] { return board.server.Peer(0)->state() != QAbstractSocket::ConnectedState; }));
}

TEST_F(StepsHostTest, NoFirstScreenInTimeFallsBackToTxtThenFails) {
    struct Watchdog {
        const char* name;
        Timer FakeConnectionHost::*timer;
        int ticks;  // 100 s and 180 s
    };
    const Watchdog dogs[] = {{"Timer3", &FakeConnectionHost::timer3, 10}, {"Timer7", &FakeConnectionHost::timer7, 6}};
    for (const Watchdog& dog : dogs) {
        SCOPED_TRACE(dog.name);
        WebHost pages;
        BoardPeer mute;
        mute.greeting.clear();
        FakeConnectionHost& h = Start();
        h.conn.addressHost = "127.0.0.1:" + std::to_string(pages.server.Port());
        h.conn.boardPort = mute.server.Port();
        h.form3Answers = {Connection::kAnswerAbandon};
        h.conn.Command2Click();
        ASSERT_TRUE(RunUntil([&] { return h.g.STprg == stprg::kFirstScreen && !h.timer6.Enabled(); }));
        EXPECT_EQ(h.conn.Caption(), "&Stop");
        Timer& t = h.*dog.timer;
        for (int i = 0; i < dog.ticks - 1; ++i) t.Tick();
        EXPECT_FALSE(h.timer6.Enabled());
        t.Tick();
        EXPECT_TRUE(h.timer6.Enabled());
        // The txt copy names the same board: no second try of it.
        ASSERT_TRUE(RunUntil([&] { return !h.dialogs.empty() && Idle(); })) << Trace();
        EXPECT_EQ(h.dialogs, std::vector<std::string>{"Form3"});
        ASSERT_EQ(pages.requests.size(), 2u);
        EXPECT_EQ(pages.requests[1], kTxtRequest);
        EXPECT_EQ(mute.server.Accepted(), 1u);
        host_.reset();
    }
}

TEST_F(StepsHostTest, EndlessPageKeepsAtMost64KBAndFallsBack) {
    FakeConnectionHost& h = Start();
    web.hold = true;
    h.conn.Command2Click();
    ASSERT_TRUE(RunUntil([&] { return web.requests.size() == 1 && h.g.STprg == stprg::kReadingPage; }));
    web.hold = false;  // the txt copy is answered
    const std::string chunk = "127.0.0.1 " + std::string(16374, 'x');
    for (int i = 0; i < 64 && h.g.STprg == stprg::kReadingPage; ++i) {
        web.server.Send(0, chunk);
        RunUntil([&] { return h.conn.boardAddress.size() >= std::min<size_t>((i + 1) * chunk.size(), Connection::kMaxPageText) || h.g.STprg != stprg::kReadingPage; }, 1000);
        ASSERT_LE(h.conn.boardAddress.size(), Connection::kMaxPageText);
    }
    ASSERT_TRUE(RunUntil([&] { return web.requests.size() == 2; }));
    EXPECT_EQ(web.requests[1], kTxtRequest);
    ASSERT_TRUE(RunUntil([&] { return Open(); }));
}

// The darkest grey level a widget shows (0 black, 255 white).
int DarkestPixel(QWidget* w) {
    const QImage img = w->grab().toImage();
    int darkest = 255;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) darkest = std::min(darkest, qGray(img.pixel(x, y)));
    return darkest;
}

TEST_F(StepsTest, AbandonedDuringTheLookupStaysIdle) {
    TTY& w = Start();
    for (QLabel* b : {w.topBar.command1, w.topBar.Command2, w.topBar.command6}) EXPECT_EQ(DarkestPixel(b), 0) << "enabled: black text";
    w.conn.addressHost = "localhost:" + std::to_string(web.server.Port());
    bool barDisabled = false;
    w.conn.IPPort1.SetForwardLookup([&](const std::string&, IPPort::LookupDone done) {
        barDisabled = !w.topBar.Command2->isEnabled() && !w.topBar.command1->isEnabled() && !w.topBar.command6->isEnabled();
        // and it looks so: grey text, nothing black left.
        for (QLabel* b : {w.topBar.command1, w.topBar.Command2, w.topBar.Command3, w.topBar.Command4, w.topBar.command5, w.topBar.command6})
            EXPECT_EQ(DarkestPixel(b), 128) << b->text().toStdString();
        EXPECT_EQ(w.g.STprg, stprg::kLookup);
        // A click on the disabled bar is not taken.
        QTest::mouseClick(w.topBar.Command2, Qt::LeftButton);
        QTest::mouseClick(w.topBar.command1, Qt::LeftButton);
        EXPECT_TRUE(dialogsSeen.empty());
        // The user gets in while the lookup blocks (Alt+C reaches the click).
        QTimer::singleShot(0, [&w, done] {
            w.conn.Command2Click();
            done("127.0.0.1");
        });
    });
    Answer({});
    w.conn.Command2Click();
    ASSERT_TRUE(RunUntil([&] { return form1Texts.size() == 1 && Idle(); }));
    EXPECT_TRUE(barDisabled);
    EXPECT_TRUE(w.topBar.Command2->isEnabled());
    Settle(50);
    EXPECT_TRUE(Idle());
    EXPECT_EQ(w.topBar.Command2->text(), Shown("&Conn"));
    EXPECT_EQ(web.server.Accepted(), 0u);
}

}  // namespace
}  // namespace zuduze::test
