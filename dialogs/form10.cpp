// Form10: edits a working copy of the twelve key texts; Ok and Salva make it
// the current keys, Salva also writes the key file.
#include "dialogs/form10.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>

#include "core/cp1252.h"
#include "core/program_files.h"
#include "core/state.h"
#include "dialogs/controls.h"
#include "dialogs/dialog_face.h"
#include "dialogs/dialog_host.h"
#include "dialogs/modal.h"
#include "screen/twips.h"
#include "store/function_keys.h"

namespace zuduze {

namespace {

// The box text as the program's 8-bit text; a character the 8-bit set cannot
// hold could never be sent, so it is left out as the notation drops it anyway.
std::string BoxBytes(const QString& s) {
    return ToCp1252(s);  // what the set lacks cannot be sent: dropped
}

void ShowKeyFileError(QWidget* parent, const std::string& message) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("T A V  V O r "), QString::fromStdString(message),
                    QMessageBox::Ok, parent);
    ShowModal(box);
}

}  // namespace

Form10::Form10(DialogHost& main) : QDialog(main.Window()), main_(main) {
    SetupFixedDialog(this, QStringLiteral("T A V  V O r - tasti funzione"), 4452, 4440);
    UseDialogFace(this);
    LabelStyle key;
    key.background = 0x00FFFF;
    key.pointSize = 9.6;
    key.align = Qt::AlignCenter;
    key.wrap = false;
    static const char* const names[12] = {"F 1", "F 2", "F 3", "F 4",  "F 5",  "F 6",
                                          "F 7", "F 8", "F 9", "F10", "F11", "F12"};
    for (int i = 0; i < 12; ++i) {
        Label2[i] = MakeLabel(this, FromCp1252(names[i]), 120, 120 + 360 * i, 420, 288, key);
        Text1[i] = new QLineEdit(this);
        Text1[i]->setMaxLength(kMaxTyped);
        twips::Place(Text1[i], 600, 120 + 360 * i, 2532, 288);
    }
    Check1 = new QCheckBox(QStringLiteral("Abili&tati"), this);
    QFont cf = Check1->font();
    cf.setPointSizeF(8.25);
    cf.setBold(true);
    Check1->setFont(cf);
    twips::Place(Check1, 3240, 120, 1092, 252);
    Command2 = MakeButton(this, QStringLiteral("&?"), 3600, 720, 372, 372, 13.8);
    static const char* const captions[6] = {"&Ok", "&Abbandona", "&Salva", "&Originali", "&Precedenti", "&Nuovi"};
    for (int i = 0; i < 6; ++i) {
        Command1[i] = MakeButton(this, FromCp1252(captions[i]), 3240, 3960 - 480 * i, 1092, 372);
        connect(Command1[i], &QPushButton::clicked, this, [this, i] { Command1Click(i); });
    }
    connect(Command2, &QPushButton::clicked, this, [this] { main_.OpenHelp(10); });

    QWidget* prev = Text1[0];
    auto chain = [&prev](QWidget* next) {
        setTabOrder(prev, next);
        prev = next;
    };
    for (int i = 1; i < 12; ++i) chain(Text1[i]);
    for (QPushButton* b : Command1) chain(b);
    chain(Command2);
    chain(Check1);

    Check1->setChecked(main_.G().functionKeysEnabled != 0);
    ShowCurrentKeys();
}

void Form10::showEvent(QShowEvent* e) {
    main_.CenterOverMain(this);
    main_.G().nopaint = 0;
    QDialog::showEvent(e);
}

void Form10::ShowCurrentKeys() {
    for (size_t i = 0; i < 12; ++i) {
        const std::string& t = main_.G().functionKeyTexts[12 + i];
        const QString text = FromCp1252(t);
        // A longer text from the key file is shown whole rather than cut by the box.
        Text1[i]->setMaxLength(std::max<int>(kMaxTyped, static_cast<int>(text.size())));
        Text1[i]->setText(text);
    }
}

std::array<std::string, 12> Form10::Texts() const {
    std::array<std::string, 12> texts;
    for (size_t i = 0; i < 12; ++i) texts[i] = BoxBytes(Text1[i]->text());
    return texts;
}

void Form10::Save() {
    StoreFunctionKeys(main_.G(), Texts());
    const StoreResult r = SaveFunctionKeys(main_.G(), main_.Files().Path(".key"));
    // The window stays open with its texts, so nothing typed is lost.
    if (!r.ok) ShowKeyFileError(this, r.message);
}

void Form10::Command1Click(int index) {
    Globals& g = main_.G();
    switch (index) {
        case 0:
            g.functionKeysEnabled = Check1->isChecked() ? 1 : 0;
            StoreFunctionKeys(g, Texts());
            accept();
            g.nopaint = 0;
            break;
        case 1:
            reject();
            g.nopaint = 0;
            break;
        case 2:
            Save();
            break;
        case 3: {
            const std::string path = main_.Files().Path(".key");
            const auto before = g.functionKeyTexts;
            const StoreResult r = ReadFunctionKeys(g, path);
            if (!r.ok) {
                // A file that could not be read leaves the current keys as they were.
                const QFileInfo fi(QString::fromStdString(path));
                if (!(fi.isFile() && fi.isReadable())) g.functionKeyTexts = before;
                ShowKeyFileError(this, r.message);
            }
            ShowCurrentKeys();
            break;
        }
        case 4:
            ShowCurrentKeys();
            break;
        case 5:
            for (QLineEdit* t : Text1) t->clear();
            break;
        default:
            break;
    }
}

}  // namespace zuduze
