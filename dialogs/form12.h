// Form12 (ConfigErrorDialog): the configuration-error message; also carries the alternate icon.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace zuduze {

class Form12 : public QDialog {
    Q_OBJECT
public:
    Form12();
    QLabel* Label1;
    QPushButton* Command1;  // "&Ok"

protected:
    void showEvent(QShowEvent* e) override;
};

using ConfigErrorDialog = Form12;

}  // namespace zuduze
