// Form1 (ConfirmDisconnectDialog): confirms closing the connection ("&Disc") or stopping the attempt ("&Stop").
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace zuduze {

class DialogHost;

class Form1 : public QDialog {
    Q_OBJECT
public:
    explicit Form1(DialogHost& main);
    QLabel* Label1;
    QPushButton* Command1;  // "&Si"
    QPushButton* Command2;  // "&No"

protected:
    void showEvent(QShowEvent* e) override;

private:
    DialogHost& main_;
};

using ConfirmDisconnectDialog = Form1;

}  // namespace zuduze
