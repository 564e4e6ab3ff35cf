// The main window's status line: a text on a colour, and a message that
// shows for a while and then gives the line back as it was.
#pragma once

#include <QRgb>
#include <string>

class QLabel;
class QWidget;

namespace zuduze {

class StatusLine {
public:
    // Makes the label on the window, at its design place.
    void Build(QWidget* window);

    // The layout's side: a text (ANSI bytes) on a colour, or the plain grey
    // line; while a message shows, only what it gives back changes.
    void Show(const std::string& text, QRgb background);
    void Reset(bool messageShowing);
    // A message on yellow; the line as it was is kept, unless a message already showed.
    void ShowMessage(const std::string& text);
    // Back to what was kept; nothing kept leaves the line as it is.
    void Restore();

    QLabel* Label1 = nullptr;  // messages, connection steps and the emulation change
    // What a message covers, "&HRRGGBB|text"; empty while none shows.
    std::string saved;
};

}  // namespace zuduze
