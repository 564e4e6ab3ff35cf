// A line shape of the old forms: a thin coloured strip between two points.
#pragma once

#include <QWidget>

namespace zuduze {

class LineShape : public QWidget {
public:
    LineShape(QWidget* parent, QRgb colour, int borderWidth);
    void SetLine(int x1, int y1, int x2, int y2);  // pixels
    int BorderWidth() const { return borderWidth_; }
    int X1() const { return x1_; }
    int Y1() const { return y1_; }

private:
    int borderWidth_;
    int x1_ = 0, y1_ = 0;
};

}  // namespace zuduze
