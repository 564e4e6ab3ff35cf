// Form11: fills the page set named by helpPage at load; the page buttons walk it.
#include "dialogs/form11.h"

#include <QLabel>
#include <algorithm>
#include <QPushButton>

#include "core/cp1252.h"
#include "core/state.h"
#include "dialogs/controls.h"
#include "dialogs/dialog_face.h"
#include "dialogs/dialog_host.h"
#include "dialogs/help_pages.h"
#include "dialogs/line_shape.h"
#include "screen/twips.h"

namespace zuduze {

namespace {

struct FrameLine {
    QRgb colour;
    int x1, y1, x2, y2;
};

// A raised frame around the window with a strip under the title.
constexpr FrameLine kFrame[7] = {
    {0xFFFFFF, 0, 1, 5520, 1},       {0xFFFFFF, 1, 0, 1, 2600},       {0xFFFFFF, 0, 480, 5500, 480},
    {0x000000, 0, 470, 5520, 470},   {0x808080, 5501, 0, 5501, 480},  {0x808080, 5501, 495, 5501, 2640},
    {0x808080, 2, 2589, 5520, 2589},
};

constexpr double kTitlePointSize = 13.8;
constexpr double kTextPointSize = 8.25;

}  // namespace

Form11::Form11(DialogHost& main) : QDialog(main.Window()), main_(main) {
    SetupFixedDialog(this, QStringLiteral("T A V  V O r"), 5484, 2604);
    UseDialogFace(this);
    setWindowFlags(windowFlags() | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    for (size_t i = 0; i < Line.size(); ++i) {
        const FrameLine& s = kFrame[i];
        Line[i] = new LineShape(this, s.colour, 2);
        Line[i]->SetLine(twips::ToPxX(s.x1), twips::ToPxY(s.y1), twips::ToPxX(s.x2), twips::ToPxY(s.y2));
    }
    LabelStyle title;
    title.colour = 0xFFFF00;
    title.pointSize = kTitlePointSize;
    title.align = Qt::AlignLeft | Qt::AlignTop;
    title.wrap = false;
    Label1 = MakeLabel(this, QString(), 120, 45, 3360, 348, title);
    LabelStyle text;
    text.pointSize = kTextPointSize;
    text.align = Qt::AlignLeft | Qt::AlignTop;
    Label2 = MakeLabel(this, QString(), 120, 600, 5292, 1932, text);
    Command1 = MakeButton(this, QStringLiteral("&Ok"), 4560, 60, 852, 372, 9.6);
    Command2[0] = MakeButton(this, QStringLiteral("&>>"), 4080, 60, 372, 372, 9.6);
    Command2[1] = MakeButton(this, QStringLiteral("&<<"), 3600, 60, 372, 372, 9.6);
    for (QPushButton* b : Command2) {
        b->hide();
        b->setEnabled(false);
    }
    setTabOrder(Command1, Command2[0]);
    setTabOrder(Command2[0], Command2[1]);
    connect(Command1, &QPushButton::clicked, this, &QDialog::accept);
    for (int i = 0; i < 2; ++i) connect(Command2[i], &QPushButton::clicked, this, [this, i] { Command2Click(i); });
    Load();
}

void Form11::showEvent(QShowEvent* e) {
    main_.CenterOverMain(this);
    main_.G().nopaint = 0;
    QDialog::showEvent(e);
}

void Form11::Load() {
    const HelpSet set = HelpPages(main_.G().helpPage);
    pageTexts_ = set.pages;
    lastPage_ = static_cast<int>(pageTexts_.size()) - 1;
    Label2->setAlignment((set.centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
    currentPage_ = 0;
    Label1->setText(UiText(set.title));
    FitLabel(Label1, kTitlePointSize);
    ShowPage();
    if (lastPage_ > 0) ShowButton(0, "&>>", true);
}

void Form11::ShowButton(int i, const char* caption, bool on) {
    QPushButton* b = Command2[static_cast<size_t>(i)];
    if (caption) b->setText(FromCp1252(caption));
    b->setVisible(on);
    b->setEnabled(on);
}

void Form11::Command2Click(int i) {
    if (Command2[static_cast<size_t>(i)]->text() == QLatin1String("&>>")) {
        ++currentPage_;
        if (currentPage_ < lastPage_) {
            ShowButton(1, "&<<", true);
        } else {
            ShowButton(1, nullptr, false);
            Command2[0]->setText(QStringLiteral("&<<"));
        }
    } else {
        --currentPage_;
        if (currentPage_ == 0) {
            ShowButton(1, nullptr, false);
            Command2[0]->setText(QStringLiteral("&>>"));
        } else {
            ShowButton(1, "&<<", true);
            if (currentPage_ < lastPage_) ShowButton(0, "&>>", true);
        }
    }
    // The buttons never lead off the pages, but a stray click must not either.
    currentPage_ = std::clamp(currentPage_, 0, lastPage_);
    ShowPage();
}

void Form11::ShowPage() {
    Label2->setText(UiText(pageTexts_[static_cast<size_t>(currentPage_)]));
    // A long page gets a smaller font rather than losing its last lines.
    FitLabel(Label2, kTextPointSize);
}

}  // namespace zuduze
