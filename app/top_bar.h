// The main window's top bar: the six text buttons with their bevels and the
// two separators under the bar, where the text area starts.
#pragma once

#include <QObject>
#include <array>
#include <functional>
#include <string>

class QLabel;
class QWidget;

namespace zuduze {

class LineShape;

class TopBar : public QObject {
public:
    enum class Button { Exit, Connect, Options, Notice, Minimise, Help };

    // Makes the controls on the window, at their design places.
    void Build(QWidget* window);

    // A click on an enabled button.
    std::function<void(Button)> onClick;

    // Command2: "&Conn", "&Stop" or "&Disc"; compared without the access-key mark.
    void SetCommand2Caption(const std::string& caption);
    bool Command2Is(const char* caption) const;
    // Disabled, the bar must take no clicks (a lookup blocks meanwhile).
    void SetEnabled(bool on);
    // An armed Alt shows the bar pressed.
    void ShowAltState(bool on);
    // Pixel y where the text area starts.
    int ScreenTopPx() const;

    QLabel* command1 = nullptr;  // "&Esci": the exit question (Form2)
    QLabel* Command2 = nullptr;  // "&Conn" / "&Stop" / "&Disc": connect, stop, disconnect
    QLabel* Command3 = nullptr;  // "&Opzioni": the options (Form5)
    QLabel* Command4 = nullptr;  // "&Avviso": the notice page of the help (Form11)
    QLabel* command5 = nullptr;  // "&I": normal icon, then minimise
    QLabel* command6 = nullptr;  // "&?": the help and about pages (Form11)
    std::array<LineShape*, 20> Line1{};  // bevels of command1..command5, four each
    LineShape* Line9 = nullptr;          // the right bevel of command6
    LineShape* Line2 = nullptr;          // white separator under the bar
    LineShape* Line3 = nullptr;          // dark separator; the text area starts under it

private:
    bool eventFilter(QObject* obj, QEvent* ev) override;
    std::array<QLabel*, 6> Buttons() const;

    QObject* clickGuard_ = nullptr;  // on the buttons once the bar was first disabled
};

}  // namespace zuduze
