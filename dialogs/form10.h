// Form10 (FunctionKeysDialog): the function-key editor (F1..F12 in the readable notation).
#pragma once

#include <QDialog>
#include <array>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zuduze {

class DialogHost;

class Form10 : public QDialog {
    Q_OBJECT
public:
    // Longest text a user can type into one box.
    static constexpr int kMaxTyped = 50;

    explicit Form10(DialogHost& main);

    std::array<QLabel*, 12> Label2{};
    std::array<QLineEdit*, 12> Text1{};
    QCheckBox* Check1;
    QPushButton* Command2;                // "&?"
    std::array<QPushButton*, 6> Command1{};  // Ok, Abbandona, Salva, Originali, Precedenti, Nuovi

    // Click of Command1(index).
    void Command1Click(int index);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void ShowCurrentKeys();
    void Save();
    std::array<std::string, 12> Texts() const;
    DialogHost& main_;
};

using FunctionKeysDialog = Form10;

}  // namespace zuduze
