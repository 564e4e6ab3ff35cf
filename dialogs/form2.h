// Form2 (ExitDialog): the exit confirmation.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace zuduze {

class DialogHost;

class Form2 : public QDialog {
    Q_OBJECT
public:
    explicit Form2(DialogHost& main);
    QLabel* Label1;
    QPushButton* Command1;  // "&Si"
    QPushButton* Command2;  // "&No"

protected:
    void showEvent(QShowEvent* e) override;

private:
    DialogHost& main_;
};

using ExitDialog = Form2;

}  // namespace zuduze
