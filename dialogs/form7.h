// Form7 (ConnectionDroppedDialog): the connection was interrupted.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace zuduze {

class DialogHost;

class Form7 : public QDialog {
    Q_OBJECT
public:
    explicit Form7(DialogHost& main);
    QLabel* Label1;
    QPushButton* Command1;  // "&OK"

    // Its place when the program itself closed the line (twips).
    static constexpr int kDesignLeft = 612;
    static constexpr int kDesignTop = 2868;

public slots:
    // Esc closes it as "&OK" does.
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void Ok();
    DialogHost& main_;
    bool done_ = false;
};

using ConnectionDroppedDialog = Form7;

}  // namespace zuduze
