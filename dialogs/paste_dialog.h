// Asks before a long or multi-line paste goes to the board: the number of
// lines, "&Si" sends them, "&No" drops them.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace zuduze {

class DialogHost;

class PasteDialog : public QDialog {
    Q_OBJECT
public:
    PasteDialog(DialogHost& main, int lines);
    QLabel* Label1;
    QPushButton* Command1;  // "&Si"
    QPushButton* Command2;  // "&No"

    // "Incollare 3 righe ?"
    static QString Question(int lines);

protected:
    void showEvent(QShowEvent* e) override;

private:
    DialogHost& main_;
};

}  // namespace zuduze
