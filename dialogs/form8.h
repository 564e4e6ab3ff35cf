// Form8 (MemoWindow): the memo window (modeless): the end of the memo file, editable,
// saved back on request.
#pragma once

#include <QWidget>
#include <string>

class QPlainTextEdit;
class QPushButton;

namespace zuduze {

class DialogHost;

// What the window keeps of the memo file.
inline constexpr std::size_t kMemoWindow = 32000;
inline constexpr std::size_t kMemoBlock = 2000;
inline constexpr const char* kMemoEmptyText = "Nessun dato memorizzato";

// The text shown for the bytes from the first position read to the end of
// the file (at most kMemoWindow of them). cut says whether text was dropped;
// zeroInside that a zero byte ended the text before the end of the file.
struct MemoView {
    std::string text;  // bytes, CR LF line ends, without the ending zero byte
    bool cut = false;
    bool zeroInside = false;
};
// window and block are the sizes read (smaller ones let a fuzzer reach the cut quickly).
MemoView BuildMemoView(const std::string& tail, bool startCut, std::size_t window = kMemoWindow,
                       std::size_t block = kMemoBlock);

// Between the memo's bytes and the text box: CR LF is a paragraph break, a
// lone LF a line break inside the paragraph, every other byte its Latin-1 character.
QString MemoToBox(const std::string& bytes);
std::string BoxToMemo(const QString& raw);

class Form8 : public QWidget {
    Q_OBJECT
public:
    explicit Form8(DialogHost& main);

    QPushButton* Command1;  // "&Esci"
    QPushButton* Command2;  // "&Cancella"
    QPushButton* Command3;  // "&Salva"
    QPushButton* Command4;  // "Rileggi"
    QPushButton* Command5;  // "&?"
    QPlainTextEdit* Memo;

    void LoadMemo();
    // False, after telling the user, when the file could not be written.
    bool SaveMemo();
    // The box's text as the memo's bytes.
    std::string MemoBytes() const;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void Relayout();
    void Tell(const QString& text);
    DialogHost& main_;
    int widthMargin_ = 0, heightMargin_ = 0;
    bool readFailed_ = false;  // the last load could not read the file
    bool positioned_ = false;
};

using MemoWindow = Form8;

}  // namespace zuduze
