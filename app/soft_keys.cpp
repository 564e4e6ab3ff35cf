// The soft-key column: built at its design places, moved and shown by the
// layout, coloured by the connection, clicks handed on by index.
#include "app/soft_keys.h"

#include <QEvent>
#include <QIcon>
#include <QLabel>

#include "app/button_label.h"
#include "core/cp1252.h"
#include "dialogs/line_shape.h"
#include "screen/twips.h"
#include "dialogs/controls.h"

namespace zuduze {

namespace {
constexpr QRgb kDarkGrey = 0x808080;
constexpr QRgb kWhite = 0xFFFFFF;
}  // namespace

void SoftKeys::Build(QWidget* window) {
    static const char* const keys[9] = {"INDICE", "GUIDA", "Prec.", "Seg.", "Annulla", "Correz.", "Ripetiz.", "INVIO", ""};
    static const int tops[9] = {334, 630, 936, 1236, 1536, 1836, 2136, 2424, 2740};
    for (int i = 0; i < 9; ++i) {
        Label2[i] = new ButtonLabel(FromCp1252(keys[i]), window);
        Label2[i]->setAlignment(Qt::AlignCenter);
        Label2[i]->setStyleSheet(QStringLiteral("color: rgb(128,128,128); background-color: rgb(192,192,192);"));
        QFont kf = Label2[i]->font();
        kf.setPointSizeF(8.25);
        Label2[i]->setFont(kf);
        twips::Place(Label2[i], 3, tops[i], i == 1 ? 870 : 864, i == 8 ? 12000 : 264);
        Label2[i]->installEventFilter(this);
        Line7[i] = new LineShape(window, kWhite, 1);
        Line8[i] = new LineShape(window, kDarkGrey, 1);
    }
    Line6[0] = new LineShape(window, kDarkGrey, 1);
    Line6[1] = new LineShape(window, kWhite, 1);
    Picture1 = new QLabel(window);
    Picture1->setPixmap(ProgramIcon(QStringLiteral(":/icons/icon_program.png")).pixmap(32, 32));
    Picture1->setScaledContents(true);
    twips::Place(Picture1, 240, 2880, 384, 384);
    Picture1->setAttribute(Qt::WA_TransparentForMouseEvents);
}

bool SoftKeys::eventFilter(QObject* obj, QEvent* ev) {
    if (ev->type() != QEvent::MouseButtonRelease) return false;
    for (int i = 0; i < 9; ++i)
        if (obj == Label2[i]) {
            if (Label2[i]->isEnabled() && onClick) onClick(i);
            return true;
        }
    return false;
}

bool SoftKeys::Shown() const { return !Line6[0]->isHidden(); }

KeyColumnParts SoftKeys::Sizes() const {
    KeyColumnParts parts;
    parts.keyWidth = Label2[0]->width();
    parts.separatorWidths = {Line6[0]->BorderWidth(), Line6[1]->BorderWidth()};
    parts.logoWidth = Picture1->width();
    parts.logoHeight = Picture1->height();
    return parts;
}

void SoftKeys::Place(const KeyColumnPlace& at) {
    for (size_t i = 0; i < Line6.size(); ++i) {
        // Below the window's bottom edge whatever the size; the top stays clear of the status line.
        Line6[i]->SetLine(at.separatorX[i], at.separatorTop, at.separatorX[i], at.separatorTop + 20000);
        Line6[i]->setVisible(true);
    }
    const int right = at.keysX + Label2[0]->width();
    for (size_t i = 0; i < Label2.size(); ++i) {
        Label2[i]->setVisible(false);
        const int top = Label2[i]->y(), bottom = top + Label2[i]->height();
        Line7[i]->SetLine(at.keysX, top - 1, right, top - 1);
        Line8[i]->SetLine(at.keysX, bottom, right, bottom);
        Label2[i]->move(at.keysX, top);
    }
    Picture1->move(at.logoX, at.logoTop);
}

void SoftKeys::SetVisible(bool visible) {
    Line6[0]->setVisible(visible);
    Line6[1]->setVisible(visible);
    for (size_t i = 0; i < Label2.size(); ++i) {
        Label2[i]->setEnabled(visible);
        Label2[i]->setVisible(visible);
        Line7[i]->setVisible(visible);
        // The filler has no bottom edge: it runs on below the window, however tall.
        Line8[i]->setVisible(visible && i + 1 < Label2.size());
    }
}

void SoftKeys::SetLogoVisible(bool visible) { Picture1->setVisible(visible); }

void SoftKeys::SetConnected(bool connected, int last) {
    const QString css = connected ? QStringLiteral("color: rgb(0,0,0); background-color: rgb(192,192,192);")
                                  : QStringLiteral("color: rgb(128,128,128); background-color: rgb(192,192,192);");
    for (int i = 0; i <= last; ++i) {
        QLabel* key = Label2[static_cast<size_t>(i)];
        key->setStyleSheet(css);
        QFont f = key->font();
        f.setBold(connected);
        key->setFont(f);
    }
}

}  // namespace zuduze
