// The videotex soft-key column of the main window: nine keys with their
// bevels, the two separators left of them and the logo under them.
#pragma once

#include <QObject>
#include <array>
#include <functional>

#include "screen/layout_host.h"

class QLabel;
class QWidget;

namespace zuduze {

class LineShape;

class SoftKeys : public QObject {
public:
    // Makes the controls on the window, at their design places.
    void Build(QWidget* window);

    // A click on an enabled key, by index.
    std::function<void(int)> onClick;

    // The layout's side: shown, the parts' sizes, their places, shown or hidden.
    bool Shown() const;
    KeyColumnParts Sizes() const;
    void Place(const KeyColumnPlace& at);
    void SetVisible(bool visible);
    void SetLogoVisible(bool visible);
    // Keys 0..last: black and bold while connected, grey otherwise.
    void SetConnected(bool connected, int last);

    // "INDICE", "GUIDA", "Prec.", "Seg.", "Annulla", "Correz.", "Ripetiz.",
    // "INVIO" and an empty filler that runs to the bottom.
    std::array<QLabel*, 9> Label2{};
    std::array<LineShape*, 9> Line7{};  // white bevel over each key
    std::array<LineShape*, 9> Line8{};  // dark bevel under each key
    std::array<LineShape*, 2> Line6{};  // separators between the text area and the keys
    QLabel* Picture1 = nullptr;         // the program's logo under the keys

private:
    bool eventFilter(QObject* obj, QEvent* ev) override;
};

}  // namespace zuduze
