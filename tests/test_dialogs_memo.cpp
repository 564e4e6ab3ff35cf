// Memo window: the 32000-byte window and its cut, line ends, the save, the
// byte round trip, captions and the read and write failures.
#include <QDir>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "dialogs/form8.h"
#include "tests/test_dialogs_util.h"
#include "tests/tty_fixture.h"

namespace zuduze {
namespace {

class Form8Test : public test::TtyTest {
protected:
    TTY& Started() {
        TTY& w = Make();
        w.Load(false);
        return w;
    }
    std::string MemoPath() const { return Dir() + "/zuduze.mem"; }
    // Numbered lines "riga 00001 ....", each `width` bytes long with its line end.
    static std::string Lines(int count, const std::string& end, size_t width = 40) {
        std::string out;
        for (int i = 1; i <= count; ++i) {
            char head[24];
            std::snprintf(head, sizeof head, "riga %05d ", i);
            std::string line = head;
            line.resize(width - end.size(), '.');
            out += line + end;
        }
        return out;
    }
};

TEST(Form8View, TheWindowOfTheFile) {
    struct Case {
        const char* name;
        std::string file;
        std::string shown;
        bool cut;
    };
    const std::string crlf = "abc\r\ndef\r\n";
    std::string exact;  // 32000 bytes in CR LF lines of 40
    for (int i = 0; i < 800; ++i) exact += (i == 0 ? std::string("prima riga") : std::string(10, 'a' + i % 26)) +
                                          std::string(28, ' ') + "\r\n";
    std::string boundary(1999, 'x');  // a CR LF split by the 2000-byte block boundary
    boundary += "\r\nfine";
    const Case cases[] = {
        {"lone CRs", "uno\rdue\r", "uno\r\ndue\r\n", false},
        {"CR LF kept", crlf, crlf, false},
        {"lone LF kept", "a\nb", "a\nb", false},
        {"zero ends the text", std::string("ab\0cd", 5), "ab", false},
        {"exactly 32000 bytes", exact, exact.substr(exact.find('\n') + 1), true},
        {"CR LF across a block boundary", boundary, boundary, false},
    };
    for (const Case& c : cases) {
        const bool startCut = c.file.size() >= kMemoWindow;
        const std::string tail = startCut ? c.file.substr(c.file.size() - kMemoWindow) : c.file;
        const MemoView v = BuildMemoView(tail, startCut);
        EXPECT_EQ(v.text, c.shown) << c.name;
        EXPECT_EQ(v.cut, c.cut) << c.name;
    }
    EXPECT_TRUE(BuildMemoView(std::string("ab\0cd", 5), false).zeroInside);
    EXPECT_FALSE(BuildMemoView("abcd", false).zeroInside);
}

TEST(Form8View, EveryByteRoundTripsThroughTheBox) {
    std::string bytes;
    for (int c = 1; c < 256; ++c) bytes += static_cast<char>(c);
    const MemoView v = BuildMemoView(bytes, false);
    std::string expected = bytes;
    expected.insert(expected.find('\r') + 1, "\n");  // the CR before 0x0E gets its LF
    ASSERT_EQ(v.text, expected);
    QPlainTextEdit box;
    box.setPlainText(MemoToBox(v.text));
    EXPECT_EQ(BoxToMemo(box.document()->toRawText()), expected);
}

TEST_F(Form8Test, EmptyFileThenSaveAndClear) {
    TTY& w = Started();
    Form8 f(w);
    EXPECT_EQ(f.Memo->toPlainText(), QStringLiteral("Nessun dato memorizzato"));
    EXPECT_EQ(test::ReadBytes(MemoPath()), "");  // created empty
    struct stat st {};
    ASSERT_EQ(::stat(MemoPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u) << "the memo is the user's alone, whatever the umask";
    f.Command3->click();
    EXPECT_EQ(test::ReadBytes(MemoPath()), "Nessun dato memorizzato\r\n");
    f.Command2->click();
    EXPECT_TRUE(f.Memo->toPlainText().isEmpty());
    EXPECT_EQ(test::ReadBytes(MemoPath()).size(), 25u);  // unchanged until saved
    f.Command3->click();
    EXPECT_EQ(test::ReadBytes(MemoPath()), "\r\n");
    f.Command4->click();
    EXPECT_EQ(f.MemoBytes(), "\r\n");
    EXPECT_TRUE(dialogsSeen.empty());
}

TEST_F(Form8Test, SmallFileWithLoneCarriageReturnsIsNotRewritten) {
    const std::string file = Lines(25, "\r");
    ASSERT_EQ(file.size(), 1000u);
    test::WriteBytes(MemoPath(), file);
    TTY& w = Started();
    Form8 f(w);
    EXPECT_EQ(f.Memo->document()->blockCount(), 26);
    EXPECT_EQ(f.Memo->document()->findBlockByNumber(1).text(), QString::fromStdString(Lines(2, "\r").substr(40, 39)));
    EXPECT_EQ(test::ReadBytes(MemoPath()), file);
    EXPECT_EQ(f.Memo->textCursor().position(), f.Memo->document()->characterCount() - 1);  // caret at the end
}

TEST_F(Form8Test, LargeFilesAreCutToTheirEndAndRewritten) {
    struct Case {
        size_t size;
        std::string file;
    } cases[] = {{32000, Lines(800, "\r\n")}, {100000, Lines(2500, "\r\n")}};
    for (const Case& c : cases) {
        ASSERT_EQ(c.file.size(), c.size);
        test::WriteBytes(MemoPath(), c.file);
        TTY& w = Started();
        Form8 f(w);
        const std::string last = c.file.substr(c.size - kMemoWindow);
        const std::string kept = last.substr(last.find('\n') + 1);
        EXPECT_EQ(f.MemoBytes(), kept) << c.size;
        EXPECT_EQ(test::ReadBytes(MemoPath()), kept + "\r\n") << c.size;
        EXPECT_LT(test::ReadBytes(MemoPath()).size(), kMemoWindow + 2);
    }
}

TEST_F(Form8Test, SavedBytesAreTheBoxTextAndALineEnd) {
    std::string file;
    for (int c = 1; c < 256; ++c) file += static_cast<char>(c);
    test::WriteBytes(MemoPath(), file);
    TTY& w = Started();
    Form8 f(w);
    f.Command3->click();
    std::string expected = file;
    expected.insert(expected.find('\r') + 1, "\n");
    EXPECT_EQ(test::ReadBytes(MemoPath()), expected + "\r\n");
    // The bytes 0x80-0x9F show as the characters the keyboard types for them.
    EXPECT_TRUE(f.Memo->toPlainText().contains(QString::fromUtf8("\x7F€\u0081‚ƒ„…")));
    // Typed text is saved with CR LF line ends, in the same set.
    f.Command2->click();
    f.Memo->insertPlainText(QString::fromUtf8("prima\nseconda è ’ € “ ” Ω"));
    f.Command3->click();
    EXPECT_EQ(test::ReadBytes(MemoPath()), "prima\r\nseconda \xE8 \x92 \x80 \x93 \x94 ?\r\n");
}

// A zero byte inside the file hides what follows; the window never rewrites it away.
TEST_F(Form8Test, ZeroByteInsideTheFileIsNotRewrittenAway) {
    std::string file = Lines(900, "\r\n");  // over 32000: a cut read
    file[file.size() - 100] = '\0';
    test::WriteBytes(MemoPath(), file);
    TTY& w = Started();
    Form8 f(w);
    EXPECT_EQ(dialogsSeen, (std::vector<std::string>{"QMessageBox"}));
    EXPECT_EQ(test::ReadBytes(MemoPath()), file);
    const std::string shown = f.MemoBytes();
    EXPECT_EQ(shown, file.substr(file.size() - shown.size() - 100, shown.size()));
}

TEST_F(Form8Test, ReadAndWriteFailuresAreReportedAndLoseNothing) {
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(MemoPath())));
    TTY& w = Started();
    std::vector<QString> messages;
    answer = [&](QDialog& d) {
        if (auto* box = qobject_cast<QMessageBox*>(&d)) messages.push_back(box->text());
        d.reject();
    };
    {
        Form8 f(w);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Impossibile leggere il memo")));
        f.Memo->setPlainText(QStringLiteral("scritto"));
        EXPECT_FALSE(f.SaveMemo());  // what could not be read is not overwritten
        EXPECT_EQ(messages.size(), 2u);
    }
    // The file turns into something that cannot be replaced after a good read.
    ASSERT_TRUE(QDir().rmdir(QString::fromStdString(MemoPath())));
    test::WriteBytes(MemoPath(), "vecchio\r\n");
    Form8 f(w);
    EXPECT_EQ(f.MemoBytes(), "vecchio\r\n");
    QFile::remove(QString::fromStdString(MemoPath()));
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(MemoPath())));
    f.Memo->setPlainText(QStringLiteral("nuovo"));
    f.Command3->click();
    EXPECT_EQ(messages.size(), 3u);
    EXPECT_EQ(f.Memo->toPlainText(), QStringLiteral("nuovo"));
    EXPECT_TRUE(QFileInfo(QString::fromStdString(MemoPath())).isDir());
}

// A memo path that is a pipe is not read (it would never end) and not replaced.
TEST_F(Form8Test, APipeIsNotReadOrReplaced) {
    ASSERT_EQ(::mkfifo(MemoPath().c_str(), 0600), 0);
    TTY& w = Started();
    Form8 f(w);
    EXPECT_EQ(dialogsSeen, (std::vector<std::string>{"QMessageBox"}));
    f.Command3->click();
    EXPECT_EQ(dialogsSeen.size(), 2u);
    EXPECT_FALSE(QFileInfo(QString::fromStdString(MemoPath())).isFile());
}

TEST_F(Form8Test, LayoutCaptionsAndResizing) {
    TTY& w = Started();
    w.OpenMemo();
    Form8* f = w.findChild<Form8*>();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(dialogsSeen.empty());  // not modal
    test::ExpectPlaced({{f->Command1, 0, 0, 852, 252, "Command1"},
                        {f->Command2, 840, 0, 852, 252, "Command2"},
                        {f->Command3, 1680, 0, 852, 252, "Command3"},
                        {f->Command4, 2520, 0, 852, 252, "Command4"},
                        {f->Command5, 3360, 0, 252, 252, "Command5"},
                        {f->Memo, 0, 240, 6372, 2532, "Memo"}});
    EXPECT_EQ(f->pos(), QPoint(twips::ToPxX(48), twips::ToPxY(708)));
    struct Caption {
        QString button;
        QString text;
    } captions[] = {{f->Command1->text(), "&Esci"}, {f->Command2->text(), "&Cancella"},
                    {f->Command3->text(), "&Salva"}, {f->Command4->text(), "Rileggi"}, {f->Command5->text(), "&?"}};
    for (const Caption& c : captions) EXPECT_EQ(c.button, c.text);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("T A V  V O r  -  memo"));
    f->resize(f->width() + 100, f->height() + 50);
    EXPECT_EQ(f->Memo->size(), QSize(twips::ToPxX(6372) + 100, twips::ToPxY(2532) + 50));
    f->showMinimized();
    Pump(10);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("TAV VOr"));
    f->showNormal();
    Pump(10);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("T A V  V O r  -  memo"));
    test::ExpectFocusOrder({f->Memo, f->Command1, f->Command2, f->Command3, f->Command4, f->Command5});

    // A second opening brings the same window forward without reading again.
    f->Memo->setPlainText(QStringLiteral("non salvato"));
    w.OpenMemo();
    EXPECT_EQ(w.findChildren<Form8*>().size(), 1);
    EXPECT_EQ(f->Memo->toPlainText(), QStringLiteral("non salvato"));
    // Esci closes it; opening again at once gives a new window, read afresh.
    f->Command1->click();
    w.OpenMemo();
    Form8* again = nullptr;
    for (Form8* c : w.findChildren<Form8*>())
        if (c->isVisible()) again = c;
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, f);
    EXPECT_EQ(again->Memo->toPlainText(), QStringLiteral("Nessun dato memorizzato"));
    Pump(10);
    EXPECT_EQ(w.findChildren<Form8*>().size(), 1);
}

TEST_F(Form8Test, RileggiShowsNewCapturesAndHelpOpensItsPage) {
    TTY& w = Started();
    Form8 f(w);
    f.Memo->setPlainText(QStringLiteral("modificato"));
    test::WriteBytes(MemoPath(), "\r--== 01-02-2024 10:00:00 ==--\r\r\n");
    f.Command4->click();
    EXPECT_EQ(f.MemoBytes(), "\r\n--== 01-02-2024 10:00:00 ==--\r\n\r\n");
    f.Command5->click();
    EXPECT_EQ(w.g.helpPage, 8);
    EXPECT_EQ(dialogsSeen, (std::vector<std::string>{"zuduze::Form11"}));
}

}  // namespace
}  // namespace zuduze
