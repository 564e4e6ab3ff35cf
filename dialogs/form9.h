// Form9: closing the window while a host-name lookup blocks.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace zuduze {

class TTY;

class Form9 : public QDialog {
    Q_OBJECT
public:
    explicit Form9(TTY& main);
    QLabel* Label1;
    QLabel* Label2;
    QPushButton* Command1;  // "&Annulla"
    QPushButton* Command2;  // "&Termina "

protected:
    void showEvent(QShowEvent* e) override;

private:
    TTY& main_;
};

}  // namespace zuduze
