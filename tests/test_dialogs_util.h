// Shared checks of the dialog tests: control positions in twips, focus order,
// captions that show whole, files.
#pragma once

#include <QAbstractButton>
#include <QFontMetrics>
#include <QGroupBox>
#include <QRadioButton>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocumentFragment>
#include <QWidget>
#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "screen/twips.h"

namespace zuduze::test {

struct Placed {
    const QWidget* widget;
    int left, top, width, height;
    const char* name;
};

inline void ExpectPlaced(std::initializer_list<Placed> controls) {
    for (const Placed& p : controls) {
        const QRect want(twips::ToPxX(p.left), twips::ToPxY(p.top), twips::ToPxX(p.width), twips::ToPxY(p.height));
        EXPECT_EQ(p.widget->geometry(), want) << p.name;
    }
}

// The keyboard focus chain restricted to the given widgets, from the first.
inline void ExpectFocusOrder(const std::vector<QWidget*>& order) {
    std::vector<QWidget*> seen{order.front()};
    QWidget* w = order.front()->nextInFocusChain();
    for (int guard = 0; guard < 1000 && w != order.front() && seen.size() < order.size(); ++guard) {
        if (std::find(order.begin(), order.end(), w) != order.end()) seen.push_back(w);
        w = w->nextInFocusChain();
    }
    EXPECT_EQ(seen, order);
}

// The box of the pixels that differ between two images of one size.
inline QRect InkBetween(const QImage& a, const QImage& b) {
    int left = a.width(), right = -1, top = a.height(), bottom = -1;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// The ink of a text drawn on its own, unclipped, mnemonics hidden.
inline QRect TextInk(const QFont& font, const QString& text) {
    const QFontMetrics m(font);
    const QSize size(m.horizontalAdvance(text) + 4 * m.height(), 3 * m.height());
    QImage blank(size, QImage::Format_RGB32), drawn(size, QImage::Format_RGB32);
    blank.fill(Qt::white);
    drawn.fill(Qt::white);
    QPainter p(&drawn);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(drawn.rect(), Qt::AlignCenter | Qt::TextHideMnemonic | Qt::TextDontClip, text);
    p.end();
    return InkBetween(blank, drawn);
}

// The ink a button draws for its caption: the button drawn as it is, less the
// same button drawn with no caption.
inline QRect CaptionInk(const QAbstractButton* b) {
    auto* button = const_cast<QAbstractButton*>(b);
    auto grab = [button] {
        QImage image(button->size(), QImage::Format_RGB32);
        image.fill(Qt::magenta);
        button->render(&image);
        return image;
    };
    const QString text = button->text();
    const QImage with = grab();
    button->setText(QString());
    const QImage without = grab();
    button->setText(text);
    return InkBetween(with, without);
}

// Why the caption of a control does not show whole, "" when it does: a word
// wider than the text area, a line that is cut, or lines below the bottom.
inline std::string CutCaption(const QWidget* w) {
    auto name = [w](const QString& text) {
        return std::string(w->metaObject()->className()) + " \"" + text.left(40).toStdString() + "\": ";
    };
    const QFontMetrics m(w->font());
    if (auto* l = qobject_cast<const QLabel*>(w)) {
        if (l->text().isEmpty() || !l->pixmap().isNull()) return {};
        QString plain = Qt::mightBeRichText(l->text()) ? QTextDocumentFragment::fromHtml(l->text()).toPlainText()
                                                       : l->text();
        while (plain.endsWith(QLatin1Char('\n'))) plain.chop(1);  // an empty last line shows nothing
        const int width = l->contentsRect().width() - 2 * std::max(0, l->margin());
        for (const QString& line : plain.split(QLatin1Char('\n'))) {
            if (!l->wordWrap() && m.horizontalAdvance(line) > width) return name(line) + "line wider than the label";
            for (const QString& word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                if (m.horizontalAdvance(word) > width) return name(word) + "word wider than the label";
        }
        // Laid out as the label draws it: the last line must end inside.
        const int flags = int(l->alignment()) | (l->wordWrap() ? Qt::TextWordWrap : 0);
        const int need = m.boundingRect(QRect(0, 0, width, 100000), flags, plain).height();
        const int height = l->contentsRect().height() - 2 * std::max(0, l->margin());
        if (need > height)
            return name(plain) + "needs " + std::to_string(need) + " px of height, has " + std::to_string(height);
        return {};
    }
    if (auto* g = qobject_cast<const QGroupBox*>(w)) {
        QStyleOptionGroupBox opt;
        opt.initFrom(g);
        opt.text = g->title();
        opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        opt.textAlignment = g->alignment();
        const QRect r = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
        if (!g->title().isEmpty() && !g->rect().contains(r)) return name(g->title()) + "title outside the frame";
        // Drawn at the screen's pixels, as a style sheet places it: the title ends
        // inside the frame's right border.
        if (!g->title().isEmpty()) {
            auto* box = const_cast<QGroupBox*>(g);
            const double dpr = box->devicePixelRatioF();
            auto grab = [box, dpr] {
                QImage image((QSizeF(box->size()) * dpr).toSize(), QImage::Format_RGB32);
                image.setDevicePixelRatio(dpr);
                image.fill(Qt::magenta);
                box->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
                return image;
            };
            const QString title = box->title();
            const QImage with = grab();
            box->setTitle(QString());
            const QImage without = grab();
            box->setTitle(title);
            const int border = static_cast<int>(std::ceil(dpr));
            // The title's own ink: what differs from the untitled frame and is not the background.
            const QRgb back = with.pixel(with.width() / 2, with.height() - 2 * border - 2);
            int right = -1;
            for (int y = 0; y < with.height(); ++y)
                for (int x = 0; x < with.width(); ++x)
                    if (with.pixel(x, y) != without.pixel(x, y) && with.pixel(x, y) != back) right = std::max(right, x);
            // It ends a pixel short of the frame's right border at least.
            if (right >= with.width() - 2 * border) return name(title) + "title touches the frame's right edge";
        }
        return {};
    }
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) {
        // An option's or check box's indicator shows whole, with a pixel to spare at any scale.
        const bool option = qobject_cast<const QRadioButton*>(b) != nullptr;
        if (option || qobject_cast<const QCheckBox*>(b)) {
            QStyleOptionButton o;
            o.initFrom(b);
            const QRect ind = b->style()->subElementRect(
                option ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &o, b);
            if (ind.top() < 1 || ind.bottom() > b->height() - 2)
                return name(b->text()) + "indicator of " + std::to_string(ind.height()) + " px in " +
                       std::to_string(b->height()) + " px";
        }
        if (b->text().isEmpty()) return {};
        // Measured on the pixels, apart from how the product sizes it: the ink the
        // control draws for its caption must be as wide and high as the text alone.
        const QRect shown = CaptionInk(b), whole = TextInk(b->font(), b->text());
        if (shown.width() + 1 < whole.width() || shown.height() + 1 < whole.height())
            return name(b->text()) + "shows " + std::to_string(shown.width()) + " x " +
                   std::to_string(shown.height()) + " px of " + std::to_string(whole.width()) + " x " +
                   std::to_string(whole.height());
        return {};
    }
    return {};
}

// The captions of a window that do not show whole (visible controls only;
// `samples` are boxes that show a sample text cut on purpose).
inline std::vector<std::string> CutCaptions(const QWidget* window, const std::vector<const QWidget*>& samples = {}) {
    std::vector<std::string> cut;
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window) || std::find(samples.begin(), samples.end(), w) != samples.end()) continue;
        const std::string why = CutCaption(w);
        if (!why.empty()) cut.push_back(why);
    }
    return cut;
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace zuduze::test
