// Form6 (FontWarningDialog): the font warning; also carries the normal icon of the main window.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace zuduze {

class Form6 : public QDialog {
    Q_OBJECT
public:
    Form6();
    QLabel* Label1;
    QLabel* Label2;
    QPushButton* Command1;  // "&OK"

protected:
    void showEvent(QShowEvent* e) override;
};

using FontWarningDialog = Form6;

}  // namespace zuduze
