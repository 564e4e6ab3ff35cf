// Builders for the fixed dialogs.
#include "dialogs/controls.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <algorithm>
#include <QScreen>

#include "core/cp1252.h"
#include "dialogs/dialog_face.h"
#include "screen/twips.h"

namespace zuduze {

namespace {
QString Rgb(QRgb c) { return QStringLiteral("rgb(%1,%2,%3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c)); }
}  // namespace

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
    return l;
}

QPushButton* MakeButton(QWidget* parent, const QString& caption, int left, int top, int width, int height,
                        double pointSize, bool bold) {
    auto* b = new QPushButton(caption, parent);
    QFont f = b->font();
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    b->setFont(f);
    b->setAutoDefault(false);
    twips::Place(b, left, top, width, height);
    return b;
}

void FitLabelWords(QLabel* label) {
    QFont f = label->font();
    const QStringList words = label->text().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    while (f.pointSizeF() > 8) {
        const QFontMetrics m(f);
        int widest = 0;
        for (const QString& word : words) widest = std::max(widest, m.horizontalAdvance(word));
        if (widest <= label->width()) break;
        f.setPointSizeF(f.pointSizeF() - 1);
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
