// Shared checks of the dialog tests: control positions in twips, focus order,
// captions that show whole, files.
#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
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
        return {};
    }
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) {
        if (b->text().isEmpty()) return {};
        QString shown = b->text();
        shown.remove(QRegularExpression(QStringLiteral("&(?!&)")));
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        QStyle::SubElement area = QStyle::SE_PushButtonContents;
        if (qobject_cast<const QRadioButton*>(b)) area = QStyle::SE_RadioButtonContents;
        if (qobject_cast<const QCheckBox*>(b)) area = QStyle::SE_CheckBoxContents;
        const QRect r = b->style()->subElementRect(area, &opt, b);
        // One centred line: the capitals and the descenders must show.
        const int high = m.capHeight() + m.descent();
        if (m.horizontalAdvance(shown) > r.width() || high > r.height())
            return name(shown) + "needs " + std::to_string(m.horizontalAdvance(shown)) + " x " + std::to_string(high) +
                   " px, has " + std::to_string(r.width()) + " x " + std::to_string(r.height());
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
