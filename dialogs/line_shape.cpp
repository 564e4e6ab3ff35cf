// Line shapes as filled child widgets.
#include "dialogs/line_shape.h"

#include <QPalette>
#include <algorithm>
#include <cstdlib>

namespace zuduze {

LineShape::LineShape(QWidget* parent, QRgb colour, int borderWidth) : QWidget(parent), borderWidth_(borderWidth) {
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(QRgb(0xFF000000 | colour)));
    setPalette(p);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LineShape::SetLine(int x1, int y1, int x2, int y2) {
    x1_ = x1;
    y1_ = y1;
    if (y1 == y2)
        setGeometry(std::min(x1, x2), y1, std::abs(x2 - x1) + 1, borderWidth_);
    else
        setGeometry(x1, std::min(y1, y2), borderWidth_, std::abs(y2 - y1) + 1);
}

}  // namespace zuduze
