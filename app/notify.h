// Status line messages, the blinking icon, and the notifications for data
// that arrives while the window is minimised or behind others.
#pragma once

#include <QIcon>
#include <QRgb>
#include <functional>
#include <string>

class QLabel;

namespace zuduze {

// A minimised window shown again in the state it had: normal, maximised or full screen.
void ShowFromIcon(QWidget* w);

class NotifierHost;

class Notifier {
public:
    explicit Notifier(NotifierHost& host);

    // A message (ANSI bytes) in the status line for 1.5 s, on yellow.
    void ShowStatus(const std::string& text);
    void OnTimer8();
    void OnTimer4();
    void Command5Click();
    // Called with every block received while connected, before it is drawn.
    void NotificationStep(const std::string& text);

    // phase 1: the normal icon, 2: the alternate (yellow) one; sets iconPhase.
    void ShowIcon(int phase);

    // How the window is brought back; tests replace them.
    std::function<void()> restoreWindow;  // from the icon to the normal state
    std::function<void()> bringToFront;

private:
    // Appends text to scanBuffer; true when a private-message tag follows a bottom-row marker.
    bool ScanForPrivateMessage(const std::string& text);

    NotifierHost& host_;
};

// Background colour of a label as its style sheet (or palette) sets it, and
// setting it while the rest of the style sheet stays.
QRgb LabelBackground(const QLabel* label);
void SetLabelBackground(QLabel* label, QRgb colour);

// The saved status line: "&HRRGGBB|text"; ParseSavedColour reads the part before "|".
std::string SavedColourText(QRgb colour);
QRgb ParseSavedColour(const std::string& text);

}  // namespace zuduze
