// Form3 (ConnectionFailedDialog): the connection failed; abandon, retry now, or retry by itself.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace zuduze {

class DialogHost;

class Form3 : public QDialog {
    Q_OBJECT
public:
    explicit Form3(DialogHost& main);
    QLabel* Label1;
    QPushButton* Command1;  // "&Abbandona"
    QPushButton* Command2;  // "&Riprova"
    QPushButton* Command3;  // "Auto&matico"

protected:
    void showEvent(QShowEvent* e) override;

private:
    DialogHost& main_;
};

using ConnectionFailedDialog = Form3;

}  // namespace zuduze
