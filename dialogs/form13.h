// Form13 (TraceWindow): the debug window with the trace text (at most 30000 characters).
#pragma once

#include <QWidget>
#include <string>

class QPlainTextEdit;
class QPushButton;

namespace zuduze {

class DialogHost;

class Form13 : public QWidget {
    Q_OBJECT
public:
    static constexpr size_t kCapacity = 30000;
    explicit Form13(DialogHost& main);

    // Appends one line, dropping the oldest lines until it fits.
    void DebugTrace(const std::string& line);
    const std::string& Text() const { return text_; }
    void Clear();

    QPushButton* Command1;  // "&Esci"
    QPushButton* Command2;  // "&Cancella"
    QPlainTextEdit* Text1;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void Relayout();
    DialogHost& main_;
    std::string text_;  // the box's text, CR LF line ends
    int widthMargin_ = -12, heightMargin_ = 228;
};

using TraceWindow = Form13;

}  // namespace zuduze
