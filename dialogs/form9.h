// Form9 (LookupExitDialog): closing the window while a host-name lookup blocks.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace zuduze {

class DialogHost;

class Form9 : public QDialog {
    Q_OBJECT
public:
    explicit Form9(DialogHost& main);
    QLabel* Label1;
    QLabel* Label2;
    QPushButton* Command1;  // "&Annulla"
    QPushButton* Command2;  // "&Termina "

protected:
    void showEvent(QShowEvent* e) override;

private:
    DialogHost& main_;
};

using LookupExitDialog = Form9;

}  // namespace zuduze
