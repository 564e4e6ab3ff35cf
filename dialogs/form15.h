// Form15: the board directory ("Rubrica"): the boards of zuduze.boards,
// added, changed, deleted and connected to.
#pragma once

#include <QDialog>
#include <array>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace zuduze {

class DialogHost;
struct BoardEntry;

class Form15 : public QDialog {
    Q_OBJECT
public:
    explicit Form15(DialogHost& main);

    QListWidget* List1;
    std::array<QLabel*, 5> Label1{};     // Nome, Host, Porta, Profilo, Emulazione
    std::array<QLineEdit*, 3> Text1{};   // name, host, port
    QComboBox* Combo1;                   // profile
    QComboBox* Combo2;                   // emulation
    QCheckBox* Check1;                   // telnet
    QLabel* Label2;                      // what went wrong, or the directory's bad lines
    std::array<QPushButton*, 5> Command1{};  // Connetti, Aggiungi, Modifica, Elimina, Chiudi
    QPushButton* Command2;                   // "&?"

    void Command1Click(int index);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void Fill(int select);
    void ShowEntry(int row);
    // The entry in the boxes; false, with the reason shown, when it cannot be stored.
    bool Typed(BoardEntry* entry);
    void Save();
    void Say(const std::string& text);
    DialogHost& main_;
};

using BoardDirectoryDialog = Form15;

}  // namespace zuduze
