// Builders for the fixed dialogs.
#include "dialogs/controls.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPixmap>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOption>
#include <QGuiApplication>
#include <algorithm>
#include <QScreen>

#include "core/cp1252.h"
#include "dialogs/dialog_face.h"
#include "screen/twips.h"

namespace zuduze {

namespace {
QString Rgb(QRgb c) { return QStringLiteral("rgb(%1,%2,%3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c)); }

// Enter presses the button that has the focus, as on every desktop. The
// buttons are not auto-default: that would make the first of them the
// dialog's default, and the windows have no default button.
class DialogButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
        if (enter && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            // A held Enter presses once.
            if (!e->isAutoRepeat()) click();
            e->accept();
            return;
        }
        QPushButton::keyPressEvent(e);
    }
};
}  // namespace

QIcon ProgramIcon(const QString& resource) { return QIcon(QPixmap(resource, "PNG")); }

QLabel* MakeLabel(QWidget* parent, const QString& text, int left, int top, int width, int height,
                  const LabelStyle& style) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPointSizeF(style.pointSize);
    f.setBold(style.bold);
    l->setFont(f);
    l->setAlignment(style.align);
    l->setWordWrap(style.wrap);
    l->setStyleSheet(QStringLiteral("color: %1; background-color: %2;").arg(Rgb(style.colour), Rgb(style.background)));
    twips::Place(l, left, top, width, height);
    if (!text.isEmpty()) FitLabel(l);
    return l;
}

QPushButton* MakeButton(QWidget* parent, const QString& caption, int left, int top, int width, int height,
                        double pointSize, bool bold) {
    auto* b = new DialogButton(caption, parent);
    QFont f = b->font();
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    b->setFont(f);
    b->setAutoDefault(false);
    twips::Place(b, left, top, width, height);
    FitCaption(b);
    return b;
}

int CaptionShortfall(const QAbstractButton* b) {
    QString shown = b->text();
    shown.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    QStyle::SubElement area = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QRadioButton*>(b)) area = QStyle::SE_RadioButtonContents;
    if (qobject_cast<const QCheckBox*>(b)) area = QStyle::SE_CheckBoxContents;
    const QRect r = b->style()->subElementRect(area, &opt, b);
    return QFontMetrics(b->font()).horizontalAdvance(shown) - r.width();
}

void FitCaption(QAbstractButton* b) {
    int shortBy = CaptionShortfall(b);
    if (shortBy <= 0) return;
    // An option or check box has no face of its own: it may grow within its parent.
    const QWidget* parent = b->parentWidget();
    if (!qobject_cast<QPushButton*>(b) && parent && b->geometry().right() + shortBy < parent->contentsRect().right()) {
        b->resize(b->width() + shortBy, b->height());
        return;
    }
    QFont f = b->font();
    while (shortBy > 0 && f.pointSizeF() > 6) {
        f.setPointSizeF(std::max(6.0, f.pointSizeF() - 0.25));
        b->setFont(f);
        shortBy = CaptionShortfall(b);
    }
}

void FitLabel(QLabel* label, double designPointSize) {
    QFont f = label->font();
    if (designPointSize > 0) f.setPointSizeF(designPointSize);
    QString text = label->text();
    while (text.endsWith(QLatin1Char('\n'))) text.chop(1);  // an empty last line shows nothing
    const QRect box = label->contentsRect();
    const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
    while (f.pointSizeF() > 6) {
        const QFontMetrics m(f);
        bool fits = m.boundingRect(QRect(0, 0, box.width(), 100000), flags, text).height() <= box.height();
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            if (!label->wordWrap() && m.horizontalAdvance(line) > box.width()) fits = false;
            for (const QString& word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                if (m.horizontalAdvance(word) > box.width()) fits = false;
        }
        if (fits) break;
        f.setPointSizeF(std::max(6.0, f.pointSizeF() - 0.25));
    }
    label->setFont(f);
}

void SetupFixedDialog(QDialog* d, const QString& caption, int width, int height) {
    UseDialogFace(d);
    d->setWindowTitle(caption);
    d->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    d->setFixedSize(twips::ToPxX(width), twips::ToPxY(height));
    d->setAutoFillBackground(true);
    QPalette p = d->palette();
    p.setColor(QPalette::Window, QColor(192, 192, 192));
    d->setPalette(p);
}

QString UiText(const std::string& bytes) {
    QString s = FromCp1252(bytes);
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

QString AccessKeyRichText(const QString& caption) {
    const qsizetype i = caption.indexOf(QLatin1Char('&'));
    if (i < 0 || i + 1 >= caption.size()) return caption.toHtmlEscaped();
    return caption.left(i).toHtmlEscaped() + QStringLiteral("<u>") + caption.mid(i + 1, 1).toHtmlEscaped() +
           QStringLiteral("</u>") + caption.mid(i + 2).toHtmlEscaped();
}

void CentreOnScreen(QWidget* w) {
    QScreen* s = QGuiApplication::primaryScreen();
    const QRect r = s ? s->geometry() : QRect(0, 0, 800, 600);
    w->move((r.width() - w->width()) / 2, (r.height() - w->height()) / 2);
}

}  // namespace zuduze
