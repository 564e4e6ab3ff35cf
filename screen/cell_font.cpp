// The terminal face and its cell.
#include "screen/cell_font.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

namespace zuduze {

QFont TerminalFont(const QString& face, float points) {
    QFont f(face);
    f.setPointSizeF(points);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

QSize CellOfM(const QFont& font) {
    const QFontMetricsF m(font);
    return {std::max(1, static_cast<int>(std::lround(m.horizontalAdvance(QLatin1Char('M'))))),
            std::max(1, static_cast<int>(std::lround(m.height())))};
}

}  // namespace zuduze
