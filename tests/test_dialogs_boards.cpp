// Form15, the board directory, opened with Alt+B and driven by keys and
// clicks: entries added, changed, refused, deleted, each change in the file;
// the directory's bad lines said once and kept; Enter on an entry connects.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <fstream>
#include <iterator>

#include "app/keymap.h"
#include "dialogs/form15.h"
#include "tests/test_connection_fixture.h"

namespace zuduze::test {
namespace {

class Form15Test : public ConnTest {
protected:
    std::string File() {
        std::ifstream in(Dir() + "/zuduze.boards", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Alt+B, with `drive` run on the open window.
    void Open(TTY& w, const std::function<void(Form15&)>& drive) {
        answer = [drive](QDialog& d) {
            if (auto* f = qobject_cast<Form15*>(&d)) {
                drive(*f);
                if (f->isVisible()) QTest::mouseClick(f->Command1[4], Qt::LeftButton);  // "C&hiudi"
            } else {
                d.reject();
            }
        };
        w.keys.KeyDown(vk::Alt, 0);
        w.keys.KeyDown('B', 0);
        w.keys.KeyUp(vk::Alt, 0);
    }
    static void Type(QLineEdit* box, const QString& text) {
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
    }
    static QStringList Rows(const Form15& f) {
        QStringList rows;
        for (int i = 0; i < f.List1->count(); ++i) rows << f.List1->item(i)->text();
        return rows;
    }
};

TEST_F(Form15Test, EntriesAreAddedChangedRefusedAndDeleted) {
    TTY& w = Start();
    const std::string first = File();
    ASSERT_NE(first.find("127.0.0.1; 8080; page"), std::string::npos);
    struct Step {
        const char* what;
        std::function<void(Form15&)> act;
        int rows;              // entries in the list afterwards
        const char* inFile;    // a line the file holds afterwards ("" none)
        const char* notInFile; // a line it no longer holds ("" none)
        const char* says;      // part of the window's note
    };
    const std::vector<Step> steps = {
        {"add a telnet service",
         [](Form15& f) {
             Type(f.Text1[0], "Servizio prova");
             Type(f.Text1[1], "service.example");
             Type(f.Text1[2], "6502");
             f.Combo1->setFocus();
             QTest::keyClick(f.Combo1, Qt::Key_Down);
             QTest::keyClick(f.Combo1, Qt::Key_Down);  // "Servizio"
             QTest::keyClick(f.Check1, Qt::Key_Space);
             QTest::mouseClick(f.Command1[1], Qt::LeftButton);
         },
         3, "Servizio prova; service.example; 6502; service; yes; prestel", "", "Rubrica salvata"},
        {"a port out of range is refused",
         [](Form15& f) {
             Type(f.Text1[2], "70000");
             QTest::mouseClick(f.Command1[1], Qt::LeftButton);
         },
         3, "", "", "porta fuori da 1-65535"},
        {"the second entry changed to VT100",
         [](Form15& f) {
             f.List1->setFocus();
             QTest::keyClick(f.List1, Qt::Key_Home);
             QTest::keyClick(f.List1, Qt::Key_Down);
             f.Combo2->setFocus();
             QTest::keyClick(f.Combo2, Qt::Key_Down);
             QTest::mouseClick(f.Command1[2], Qt::LeftButton);
         },
         3, "Board dimostrativa (diretta); 127.0.0.1; 4736; board; no; vt100",
         "Board dimostrativa (diretta); 127.0.0.1; 4736; board; no; prestel", "Rubrica salvata"},
        {"the first entry deleted",
         [](Form15& f) {
             f.List1->setFocus();
             QTest::keyClick(f.List1, Qt::Key_Home);
             QTest::mouseClick(f.Command1[3], Qt::LeftButton);
         },
         2, "", "Board dimostrativa (pagina indirizzo)", "Rubrica salvata"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        int rows = -1;
        QString note;
        Open(w, [&](Form15& f) {
            s.act(f);
            rows = f.List1->count();
            note = f.Label2->text();
        });
        EXPECT_EQ(rows, s.rows);
        EXPECT_TRUE(note.contains(QLatin1String(s.says))) << note.toStdString();
        const std::string file = File();
        if (*s.inFile) {
            EXPECT_NE(file.find(std::string(s.inFile) + "\n"), std::string::npos) << file;
        }
        if (*s.notInFile) {
            EXPECT_EQ(file.find(s.notInFile), std::string::npos) << file;
        }
        EXPECT_EQ(w.Boards().entries.size(), static_cast<size_t>(s.rows));
    }
    EXPECT_EQ(dialogsSeen, std::vector<std::string>(steps.size(), "zuduze::Form15"));
}

TEST_F(Form15Test, BadLinesAreSaidOnceAndSurviveAnEdit) {
    std::ofstream(Dir() + "/zuduze.boards", std::ios::binary)
        << "# x\nsenza porta; 10.0.0.1\nBuona; 10.0.0.2; 23; service; no; prestel\n";
    std::vector<std::string> messages;
    answer = [&](QDialog& d) {
        if (auto* box = qobject_cast<QMessageBox*>(&d)) messages.push_back(box->text().toStdString());
        d.reject();
    };
    TTY& w = Start();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("riga 2: porta mancante"), std::string::npos) << messages[0];
    QString note;
    Open(w, [&](Form15& f) {
        note = f.Label2->text();
        EXPECT_EQ(Rows(f).size(), 1);
        QTest::mouseClick(f.Command1[2], Qt::LeftButton);  // Modifica, unchanged
    });
    EXPECT_TRUE(note.contains(QLatin1String("riga 2: porta mancante"))) << note.toStdString();
    EXPECT_EQ(messages.size(), 1u) << "said once";
    EXPECT_NE(File().find("senza porta; 10.0.0.1\n"), std::string::npos) << File();
}

TEST_F(Form15Test, EnterOnAnEntryConnectsByItsProfile) {
    TTY& w = Start();
    board.greeting = "\x0cSERVIZIO";
    w.Boards().entries.push_back({"Prova", "127.0.0.1", board.server.Port(), BoardProfile::Service, false, Emulation::Vt100});
    Open(w, [&](Form15& f) {
        f.List1->setFocus();
        QTest::keyClick(f.List1, Qt::Key_End);
        QTest::keyClick(f.List1, Qt::Key_Return);
    });
    EXPECT_EQ(w.conn.profile, BoardProfile::Service);
    EXPECT_EQ(w.g.emulation, Emulation::Vt100);
    ASSERT_TRUE(RunUntil([&] { return w.conn.STcon == stcon::kOpen; })) << Trace();
    EXPECT_TRUE(RunUntil([&] { return VtPage().find("SERVIZIO") != std::string::npos; }));
    EXPECT_EQ(web.requests.size(), 0u);
}

}  // namespace
}  // namespace zuduze::test
