// Form11 (HelpDialog): the help and about pages, one page at a time, chosen by helpPage.
#pragma once

#include <QDialog>
#include <array>
#include <string>
#include <vector>

class QLabel;
class QPushButton;

namespace zuduze {

class DialogHost;
class LineShape;

class Form11 : public QDialog {
    Q_OBJECT
public:
    // Reads helpPage now: the caller sets it first.
    explicit Form11(DialogHost& main);

    QLabel* Label1;                       // title
    QLabel* Label2;                       // page text
    QPushButton* Command1;                // "&Ok"
    std::array<QPushButton*, 2> Command2; // (0) right "&>>" / "&<<", (1) left "&<<"
    std::array<LineShape*, 7> Line{};     // Line1 .. Line7, the raised frame

    int CurrentPage() const { return currentPage_; }
    int LastPage() const { return lastPage_; }
    // The page text as bytes (CR line ends).
    const std::string& PageText(int i) const { return pageTexts_.at(static_cast<size_t>(i)); }

    // Click of Command2(i).
    void Command2Click(int i);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void Load();
    void ShowButton(int i, const char* caption, bool on);
    void ShowPage();
    DialogHost& main_;
    std::vector<std::string> pageTexts_;
    int lastPage_ = 0;
    int currentPage_ = 0;
};

using HelpDialog = Form11;

}  // namespace zuduze
