// Form15: the list shows the directory; picking an entry fills the boxes,
// Aggiungi and Modifica store the boxes, Elimina the picked entry goes, and
// each change is written at once. Connetti closes the window and connects.
#include "dialogs/form15.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>

#include "core/cp1252.h"
#include "core/program_files.h"
#include "core/state.h"
#include "dialogs/controls.h"
#include "dialogs/dialog_face.h"
#include "dialogs/dialog_host.h"
#include "screen/twips.h"
#include "store/boards.h"

namespace zuduze {

namespace {

// The name and where it goes; the boxes below show the rest of the picked entry.
QString ListText(const BoardEntry& e) {
    return FromCp1252(e.name) + QStringLiteral("  -  ") + QString::fromStdString(e.host) + QLatin1Char(':') +
           QString::number(e.port);
}

}  // namespace

Form15::Form15(DialogHost& main) : QDialog(main.Window()), main_(main) {
    SetupFixedDialog(this, QStringLiteral("T A V  V O r - rubrica"), 6300, 5040);
    UseDialogFace(this);
    List1 = new QListWidget(this);
    twips::Place(List1, 120, 120, 4560, 2280);
    LabelStyle caption;
    caption.align = Qt::AlignRight | Qt::AlignVCenter;
    caption.wrap = false;
    static const char* const names[5] = {"Nome", "Host", "Porta", "Profilo", "Emulazione"};
    static const int labelAt[5][3] = {{120, 2520, 960}, {120, 2880, 960}, {3420, 2880, 600}, {120, 3240, 960}, {120, 3600, 960}};
    for (int i = 0; i < 5; ++i)
        Label1[i] = MakeLabel(this, QLatin1String(names[i]), labelAt[i][0], labelAt[i][1], labelAt[i][2], 288, caption);
    for (auto& t : Text1) t = new QLineEdit(this);
    Text1[0]->setMaxLength(static_cast<int>(kMaxBoardName));
    Text1[1]->setMaxLength(static_cast<int>(kMaxBoardHost));
    Text1[2]->setMaxLength(5);
    twips::Place(Text1[0], 1140, 2520, 3540, 288);
    twips::Place(Text1[1], 1140, 2880, 2220, 288);
    twips::Place(Text1[2], 4080, 2880, 600, 288);
    Combo1 = new QComboBox(this);
    Combo1->addItems({QStringLiteral("Pagina indirizzo"), QStringLiteral("Board"), QStringLiteral("Servizio")});
    twips::Place(Combo1, 1140, 3225, 1800, 318);
    Check1 = new QCheckBox(QStringLiteral("&Telnet"), this);
    QFont cf = Check1->font();
    cf.setPointSizeF(8.25);
    cf.setBold(true);
    Check1->setFont(cf);
    twips::Place(Check1, 3120, 3240, 1200, 288);
    Combo2 = new QComboBox(this);
    Combo2->addItems({QStringLiteral("Prestel"), QStringLiteral("VT100")});
    twips::Place(Combo2, 1140, 3585, 1800, 318);
    LabelStyle note;
    note.colour = 0x800000;
    note.align = Qt::AlignLeft | Qt::AlignTop;
    Label2 = MakeLabel(this, QString(), 120, 4020, 6000, 600, note);
    static const char* const captions[5] = {"&Connetti", "&Aggiungi", "&Modifica", "&Elimina", "C&hiudi"};
    for (int i = 0; i < 5; ++i) {
        Command1[i] = MakeButton(this, QLatin1String(captions[i]), 4860, 120 + 480 * i, 1212, 372);
        connect(Command1[i], &QPushButton::clicked, this, [this, i] { Command1Click(i); });
    }
    Command1[0]->setDefault(true);
    Command2 = MakeButton(this, QStringLiteral("&?"), 5280, 2640, 372, 372, 13.8);
    connect(Command2, &QPushButton::clicked, this, [this] { main_.OpenHelp(15); });
    connect(List1, &QListWidget::currentRowChanged, this, &Form15::ShowEntry);
    connect(List1, &QListWidget::itemActivated, this, [this] { Command1Click(0); });

    QWidget* prev = List1;
    auto chain = [&prev](QWidget* next) {
        setTabOrder(prev, next);
        prev = next;
    };
    chain(Text1[0]);
    chain(Text1[1]);
    chain(Text1[2]);
    chain(Combo1);
    chain(Check1);
    chain(Combo2);
    for (QPushButton* b : Command1) chain(b);
    chain(Command2);

    const BoardDirectory& dir = main_.Boards();
    std::string bad;
    for (const std::string& p : dir.problems) bad += (bad.empty() ? "Righe non lette: " : "; ") + p;
    Say(bad);
    Fill(0);
}

void Form15::showEvent(QShowEvent* e) {
    main_.CenterOverMain(this);
    main_.G().nopaint = 0;
    QDialog::showEvent(e);
    List1->setFocus();
}

void Form15::Say(const std::string& text) {
    Label2->setText(UiText(text));
    FitLabel(Label2, 8.25);
}

void Form15::Fill(int select) {
    const BoardDirectory& dir = main_.Boards();
    List1->clear();
    for (const BoardEntry& e : dir.entries) List1->addItem(ListText(e));
    if (!dir.entries.empty()) List1->setCurrentRow(std::clamp(select, 0, static_cast<int>(dir.entries.size()) - 1));
    Command1[0]->setEnabled(!dir.entries.empty());
    Command1[2]->setEnabled(!dir.entries.empty());
    Command1[3]->setEnabled(!dir.entries.empty());
}

void Form15::ShowEntry(int row) {
    const BoardDirectory& dir = main_.Boards();
    if (row < 0 || row >= static_cast<int>(dir.entries.size())) return;
    const BoardEntry& e = dir.entries[static_cast<size_t>(row)];
    Text1[0]->setText(FromCp1252(e.name));
    Text1[1]->setText(QString::fromStdString(e.host));
    Text1[2]->setText(QString::number(e.port));
    Combo1->setCurrentIndex(static_cast<int>(e.profile));
    Check1->setChecked(e.telnet);
    Combo2->setCurrentIndex(StoredValue(e.emulation));
}

bool Form15::Typed(BoardEntry* entry) {
    BoardEntry e;
    e.name = CleanBoardName(ToCp1252(Text1[0]->text()));
    e.host = Text1[1]->text().trimmed().toStdString();
    bool ok = false;
    const int port = Text1[2]->text().trimmed().toInt(&ok);
    e.port = ok ? port : 0;
    e.profile = static_cast<BoardProfile>(std::clamp(Combo1->currentIndex(), 0, 2));
    e.telnet = Check1->isChecked();
    e.emulation = EmulationFromStored(Combo2->currentIndex());
    std::string reason;
    if (!ValidBoardEntry(e, &reason)) {
        Say("Voce non valida: " + reason);
        return false;
    }
    *entry = e;
    return true;
}

// The change stays in the window even when the file cannot take it.
void Form15::Save() {
    const StoreResult r = SaveBoards(main_.Files().Path(".boards"), main_.Boards());
    Say(r.ok ? std::string("Rubrica salvata") : r.message);
}

void Form15::Command1Click(int index) {
    BoardDirectory& dir = main_.Boards();
    const int row = List1->currentRow();
    const bool picked = row >= 0 && row < static_cast<int>(dir.entries.size());
    BoardEntry e;
    switch (index) {
        case 0:  // Connetti
            if (!picked) return;
            if (main_.G().STprg != stprg::kIdle) {
                Say("Chiudi prima il collegamento in corso");
                return;
            }
            e = dir.entries[static_cast<size_t>(row)];
            accept();
            main_.G().nopaint = 0;
            main_.ConnectTo(e);
            break;
        case 1:  // Aggiungi
            if (!Typed(&e)) return;
            dir.entries.push_back(e);
            Fill(static_cast<int>(dir.entries.size()) - 1);
            Save();
            break;
        case 2:  // Modifica
            if (!picked || !Typed(&e)) return;
            dir.entries[static_cast<size_t>(row)] = e;
            Fill(row);
            Save();
            break;
        case 3:  // Elimina
            if (!picked) return;
            dir.entries.erase(dir.entries.begin() + row);
            Fill(row);
            Save();
            break;
        default:  // Chiudi
            reject();
            main_.G().nopaint = 0;
            break;
    }
}

}  // namespace zuduze
