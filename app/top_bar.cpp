// The top bar: six labels that act as buttons, their bevels, the separators
// under them, the pressed look of an armed Alt and the guard against clicks
// on a disabled bar.
#include "app/top_bar.h"

#include <QEvent>
#include <QLabel>

#include "app/notify.h"
#include "core/cp1252.h"
#include "dialogs/controls.h"
#include "dialogs/line_shape.h"
#include "screen/twips.h"

namespace zuduze {

namespace {

constexpr QRgb kLightGrey = 0xC0C0C0;
constexpr QRgb kDarkGrey = 0x808080;
constexpr QRgb kWhite = 0xFFFFFF;
constexpr QRgb kPressed = 0x808080;
// The separator under the button bar; the text area starts there.
constexpr int kLine3Top = 300;

QLabel* MakeButton(QWidget* window, QObject* filter, const char* caption, int left, int top, int width) {
    auto* l = new QLabel(AccessKeyRichText(FromCp1252(caption)), window);
    l->setAlignment(Qt::AlignCenter);
    // Disabled (while a lookup blocks) the button shows greyed.
    l->setStyleSheet(QStringLiteral("QLabel { color: rgb(0,0,0); background-color: rgb(192,192,192); } "
                                    "QLabel:disabled { color: rgb(128,128,128); }"));
    QFont f = l->font();
    f.setPointSizeF(8.25);
    f.setBold(true);
    l->setFont(f);
    twips::Place(l, left, top, width, 240);
    l->installEventFilter(filter);
    return l;
}

// Label captions with their access key, as plain text: "&Conn" and "<u>C</u>onn" are both "Conn".
QString PlainCaption(QString s) {
    s.remove(QStringLiteral("<u>"));
    s.remove(QStringLiteral("</u>"));
    s.remove(QLatin1Char('&'));
    return s;
}

// The buttons are labels: disabled, they still hand clicks to the window.
// While a lookup blocks they must take none.
class ClickGuard : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* obj, QEvent* e) override {
        switch (e->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
                return obj->isWidgetType() && !static_cast<QWidget*>(obj)->isEnabled();
            default:
                return false;
        }
    }
};

}  // namespace

void TopBar::Build(QWidget* window) {
    command1 = MakeButton(window, this, "&Esci", 22, 36, 864);
    Command2 = MakeButton(window, this, "&Conn", 905, 36, 850);
    Command3 = MakeButton(window, this, "&Opzioni", 1774, 30, 855);
    Command4 = MakeButton(window, this, "&Avviso", 2628, 30, 855);
    command5 = MakeButton(window, this, "&I", 3480, 30, 240);
    command6 = MakeButton(window, this, "&?", 3760, 30, 240);
    QFont f6 = command6->font();
    f6.setPointSizeF(9.6);
    command6->setFont(f6);

    // Bevels of the buttons: four lines each for the first five.
    const std::array<QLabel*, 5> bevelled{command1, Command2, Command3, Command4, command5};
    for (size_t b = 0; b < bevelled.size(); ++b) {
        const QRect r = bevelled[b]->geometry();
        auto mk = [&](size_t i, QRgb c, int x1, int y1, int x2, int y2) {
            Line1[i] = new LineShape(window, c, 1);
            Line1[i]->SetLine(x1, y1, x2, y2);
        };
        mk(b * 4 + 0, kWhite, r.left() - 1, r.top() - 1, r.right() + 1, r.top() - 1);
        mk(b * 4 + 1, kWhite, r.left() - 1, r.top() - 1, r.left() - 1, r.bottom() + 1);
        mk(b * 4 + 2, kDarkGrey, r.left() - 1, r.bottom() + 1, r.right() + 1, r.bottom() + 1);
        mk(b * 4 + 3, kDarkGrey, r.right() + 1, r.top() - 1, r.right() + 1, r.bottom() + 1);
    }
    {
        const QRect r = command6->geometry();
        Line9 = new LineShape(window, kDarkGrey, 1);
        Line9->SetLine(r.right() + 1, r.top() - 1, r.right() + 1, r.bottom() + 1);
    }
    Line2 = new LineShape(window, kWhite, 1);
    Line2->SetLine(0, twips::ToPxY(kLine3Top) - 2, 4000, twips::ToPxY(kLine3Top) - 2);
    // Line3 marks where the text area starts; it is drawn just above that row.
    Line3 = new LineShape(window, kDarkGrey, 1);
    Line3->SetLine(0, twips::ToPxY(kLine3Top), 4000, twips::ToPxY(kLine3Top));
    Line3->move(0, twips::ToPxY(kLine3Top) - 1);
}

std::array<QLabel*, 6> TopBar::Buttons() const { return {command1, Command2, Command3, Command4, command5, command6}; }

bool TopBar::eventFilter(QObject* obj, QEvent* ev) {
    if (ev->type() != QEvent::MouseButtonRelease) return false;
    static constexpr std::array<Button, 6> roles = {Button::Exit,   Button::Connect,  Button::Options,
                                                    Button::Notice, Button::Minimise, Button::Help};
    const std::array<QLabel*, 6> buttons = Buttons();
    for (size_t i = 0; i < buttons.size(); ++i)
        if (obj == buttons[i]) {
            if (onClick) onClick(roles[i]);
            return true;
        }
    return false;
}

void TopBar::SetCommand2Caption(const std::string& caption) {
    Command2->setText(AccessKeyRichText(FromCp1252(caption)));
}

bool TopBar::Command2Is(const char* caption) const {
    return Command2 && PlainCaption(Command2->text()) == PlainCaption(FromCp1252(caption));
}

void TopBar::SetEnabled(bool on) {
    const bool install = clickGuard_ == nullptr;
    if (install) clickGuard_ = new ClickGuard(this);
    for (QLabel* b : Buttons()) {
        if (install) b->installEventFilter(clickGuard_);
        b->setEnabled(on);
    }
}

void TopBar::ShowAltState(bool on) {
    for (QLabel* l : Buttons())
        if (l) SetLabelBackground(l, on ? kPressed : kLightGrey);
}

int TopBar::ScreenTopPx() const { return Line3->Y1(); }

}  // namespace zuduze
