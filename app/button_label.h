// A label that acts as a push button (the top bar, the soft keys): its own
// class, so that screen readers are told it is a button, with its caption.
#pragma once

#include <QLabel>

namespace zuduze {

class ButtonLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
};

}  // namespace zuduze
