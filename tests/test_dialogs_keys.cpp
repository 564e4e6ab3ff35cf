// Function-key editor: layout, the six buttons, the key file and its failures.
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "dialogs/form10.h"
#include "store/function_keys.h"
#include "tests/test_dialogs_util.h"
#include "tests/tty_fixture.h"

namespace zuduze {
namespace {

enum Button { Ok, Abbandona, Salva, Originali, Precedenti, Nuovi };

class Form10Test : public test::TtyTest {
protected:
    // A program whose key file holds F1 = "A" CR "B" ESC and F3 = "x^y"; keys enabled.
    TTY& Started() {
        std::string record(kKeyRecordLength, ' ');
        record.replace(0, 4, "A\rB\x1b");
        record.replace(200, 3, "x^y");
        test::WriteBytes(KeyPath(), record);
        TTY& w = Make();
        w.Load(false);
        EXPECT_TRUE(ReadFunctionKeys(w.g, KeyPath()).ok);
        w.g.functionKeysEnabled = 1;
        return w;
    }
    std::string KeyPath() const { return Dir() + "/zuduze.key"; }
    static void Click(Form10& f, Button b) { f.Command1[b]->click(); }
};

TEST_F(Form10Test, LayoutShowsTheEditableTexts) {
    TTY& w = Started();
    Form10 f(w);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("T A V  V O r - tasti funzione"));
    EXPECT_EQ(f.size(), QSize(twips::ToPxX(4452), twips::ToPxY(4440)));
    static const char* const names[12] = {"F 1", "F 2", "F 3", "F 4", "F 5", "F 6",
                                          "F 7", "F 8", "F 9", "F10", "F11", "F12"};
    for (int i = 0; i < 12; ++i) {
        test::ExpectPlaced({{f.Label2[i], 120, 120 + 360 * i, 420, 288, names[i]},
                            {f.Text1[i], 600, 120 + 360 * i, 2532, 288, names[i]}});
        EXPECT_EQ(f.Label2[i]->text(), QString::fromLatin1(names[i]));
        EXPECT_EQ(f.Text1[i]->maxLength(), 50);
    }
    test::ExpectPlaced({{f.Check1, 3240, 120, 1092, 252, "Check1"},
                        {f.Command2, 3600, 720, 372, 372, "Command2"},
                        {f.Command1[Nuovi], 3240, 1560, 1092, 372, "Nuovi"},
                        {f.Command1[Precedenti], 3240, 2040, 1092, 372, "Precedenti"},
                        {f.Command1[Originali], 3240, 2520, 1092, 372, "Originali"},
                        {f.Command1[Salva], 3240, 3000, 1092, 372, "Salva"},
                        {f.Command1[Abbandona], 3240, 3480, 1092, 372, "Abbandona"},
                        {f.Command1[Ok], 3240, 3960, 1092, 372, "Ok"}});
    const char* captions[6] = {"&Ok", "&Abbandona", "&Salva", "&Originali", "&Precedenti", "&Nuovi"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(f.Command1[i]->text(), QString::fromLatin1(captions[i]));
    EXPECT_EQ(f.Check1->text(), QStringLiteral("Abili&tati"));
    EXPECT_EQ(f.Command2->text(), QStringLiteral("&?"));
    EXPECT_TRUE(f.Check1->isChecked());
    EXPECT_EQ(f.Text1[0]->text(), QStringLiteral("A^MB^E"));
    EXPECT_EQ(f.Text1[2]->text(), QStringLiteral("x^^y"));
    EXPECT_TRUE(f.Text1[1]->text().isEmpty());
    std::vector<QWidget*> order(f.Text1.begin(), f.Text1.end());
    order.insert(order.end(), f.Command1.begin(), f.Command1.end());
    order.push_back(f.Command2);
    order.push_back(f.Check1);
    test::ExpectFocusOrder(order);
}

TEST_F(Form10Test, OkMakesTheTextsTheKeysWithoutTouchingTheFile) {
    TTY& w = Started();
    const std::string before = test::ReadBytes(KeyPath());
    Form10 f(w);
    f.Text1[0]->setText(QStringLiteral("ATH^M"));
    f.Check1->setChecked(false);
    w.g.nopaint = 1;
    Click(f, Ok);
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(w.g.nopaint, 0);
    EXPECT_EQ(FunctionKeySendText(w.g, 112), "ATH\r");
    EXPECT_EQ(w.g.functionKeyTexts[0].size(), 100u);
    EXPECT_EQ(w.g.functionKeyTexts[12], "ATH^M");
    EXPECT_EQ(w.g.functionKeysEnabled, 0);
    EXPECT_EQ(test::ReadBytes(KeyPath()), before);
}

TEST_F(Form10Test, SalvaWritesTheRecordAndStaysOpen) {
    TTY& w = Started();
    Form10 f(w);
    f.Text1[1]->setText(QStringLiteral("a^^Mb"));
    f.Text1[2]->setText(QString::fromUtf8("l’€ “x” Ω"));  // the set the keyboard types; Ω it lacks
    f.Check1->setChecked(false);
    Click(f, Salva);
    const std::string file = test::ReadBytes(KeyPath());
    ASSERT_EQ(file.size(), 1200u);
    EXPECT_EQ(file.substr(100, 100), "a^Mb" + std::string(96, ' '));
    // The editable form keeps them as the keyboard's bytes; the file holds only 32..127.
    EXPECT_EQ(w.g.functionKeyTexts[14], "l\x92\x80 \x93x\x94");
    EXPECT_EQ(file.substr(200, 100), "l x" + std::string(97, ' '));
    Form10 again(w);
    EXPECT_EQ(again.Text1[2]->text(), QString::fromUtf8("l’€ “x”"));
    EXPECT_EQ(file.substr(0, 100), "A\rB\x1b" + std::string(96, ' '));
    EXPECT_EQ(f.result(), 0);  // still open
    Click(f, Abbandona);
    // Saved texts are the keys; the check box only counts with Ok.
    EXPECT_EQ(FunctionKeySendText(w.g, 113), "a^Mb");
    EXPECT_EQ(w.g.functionKeyTexts[13], "a^^Mb");
    EXPECT_EQ(w.g.functionKeysEnabled, 1);
}

TEST_F(Form10Test, NuoviEmptiesOnlyTheWorkingCopy) {
    struct Case {
        Button then;
        bool keysEmpty;
        std::string file;  // "" = unchanged
    } cases[] = {
        {Abbandona, false, ""},
        {Salva, true, std::string(1200, ' ')},
        {Ok, true, ""},
    };
    for (const Case& c : cases) {
        TTY& w = Started();
        const std::string before = test::ReadBytes(KeyPath());
        Form10 f(w);
        Click(f, Nuovi);
        for (QLineEdit* t : f.Text1) EXPECT_TRUE(t->text().isEmpty());
        Click(f, c.then);
        EXPECT_EQ(FunctionKeySendText(w.g, 112).empty(), c.keysEmpty) << c.then;
        EXPECT_EQ(test::ReadBytes(KeyPath()), c.file.empty() ? before : c.file) << c.then;
    }
}

TEST_F(Form10Test, PrecedentiAndOriginali) {
    TTY& w = Started();
    {
        Form10 f(w);
        f.Text1[0]->setText(QStringLiteral("nuovo"));
        Click(f, Ok);
    }
    Form10 f(w);
    f.Text1[0]->setText(QStringLiteral("bozza"));
    Click(f, Precedenti);  // the current keys: the last Ok
    EXPECT_EQ(f.Text1[0]->text(), QStringLiteral("nuovo"));
    EXPECT_EQ(FunctionKeySendText(w.g, 112), "nuovo");
    Click(f, Originali);  // the file's keys, at once
    EXPECT_EQ(f.Text1[0]->text(), QStringLiteral("A^MB^E"));
    EXPECT_EQ(FunctionKeySendText(w.g, 112), "A\rB\x1b");
    Click(f, Abbandona);
    EXPECT_EQ(FunctionKeySendText(w.g, 112), "A\rB\x1b");
}

TEST_F(Form10Test, SalvaCreatesAMissingFile) {
    TTY& w = Make();
    w.Load(false);
    QFile::remove(QString::fromStdString(KeyPath()));
    Form10 f(w);
    f.Text1[11]->setText(QStringLiteral("fine^E"));
    Click(f, Salva);
    const std::string file = test::ReadBytes(KeyPath());
    ASSERT_EQ(file.size(), 1200u);
    EXPECT_EQ(file.substr(1100), "fine\x1b" + std::string(95, ' '));
}

// A key file that cannot be written or read: a message, the window and its texts stay.
TEST_F(Form10Test, KeyFileFailuresAreReported) {
    TTY& w = Started();
    QFile::remove(QString::fromStdString(KeyPath()));
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(KeyPath())));
    QString message;
    answer = [&](QDialog& d) {
        if (auto* box = qobject_cast<QMessageBox*>(&d)) message = box->text();
        d.reject();
    };
    Form10 f(w);
    f.Text1[4]->setText(QStringLiteral("prova^M"));
    Click(f, Salva);
    EXPECT_EQ(dialogsSeen, (std::vector<std::string>{"QMessageBox"}));
    EXPECT_TRUE(message.contains(QString::fromStdString(KeyPath()))) << message.toStdString();
    EXPECT_EQ(f.result(), 0);
    EXPECT_EQ(f.Text1[4]->text(), QStringLiteral("prova^M"));
    EXPECT_EQ(f.Text1[0]->text(), QStringLiteral("A^MB^E"));
    EXPECT_TRUE(QFileInfo(QString::fromStdString(KeyPath())).isDir());

    // Unreadable: the current keys stay as they were.
    dialogsSeen.clear();
    Click(f, Originali);
    EXPECT_EQ(dialogsSeen, (std::vector<std::string>{"QMessageBox"}));
    EXPECT_EQ(FunctionKeySendText(w.g, 116), "prova\r");
    EXPECT_EQ(f.Text1[4]->text(), QStringLiteral("prova^M"));
}

TEST_F(Form10Test, TypingStopsAtFiftyButLongerFileTextsSurvive) {
    TTY& w = Started();
    std::string record(kKeyRecordLength, ' ');
    const std::string longKey = std::string(30, 'x') + std::string(30, '\r');  // 90 characters as ^M
    record.replace(600, longKey.size(), longKey);
    test::WriteBytes(KeyPath(), record);
    ASSERT_TRUE(ReadFunctionKeys(w.g, KeyPath()).ok);
    Form10 f(w);
    EXPECT_EQ(f.Text1[6]->text().size(), 90);
    Click(f, Ok);
    EXPECT_EQ(FunctionKeySendText(w.g, 118), longKey);

    Form10 typing(w);
    typing.Text1[3]->setFocus();
    QTest::keyClicks(typing.Text1[3], QString(60, QLatin1Char('k')));
    EXPECT_EQ(typing.Text1[3]->text(), QString(50, QLatin1Char('k')));
    // Characters the key texts cannot hold are dropped when accepted.
    typing.Text1[3]->setText(QString::fromUtf8("a€b\u00e8c"));
    Click(typing, Ok);
    EXPECT_EQ(FunctionKeySendText(w.g, 115), "abc");
}

TEST_F(Form10Test, HelpOpensTheKeyPages) {
    TTY& w = Started();
    Form10 f(w);
    f.Command2->click();
    EXPECT_EQ(w.g.helpPage, 10);
    EXPECT_EQ(dialogsSeen, (std::vector<std::string>{"zuduze::Form11"}));
}

}  // namespace
}  // namespace zuduze
