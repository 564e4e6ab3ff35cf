// The main window for screen readers: the terminal area as an accessible text
// (the page row by row, as copied, with the cursor where the emulation shows
// one) that reports its changes once per flush, and the labels of the top bar
// and the soft keys as push buttons with their captions.
#pragma once

#include <QAccessibleWidget>
#include <QString>
#include <array>

namespace zuduze {

class TTY;

class AccessibleScreen : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit AccessibleScreen(TTY* w);

    void* interface_cast(QAccessible::InterfaceType t) override;
    QString text(QAccessible::Text t) const override;

    // QAccessibleTextInterface
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override;
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    // After a flush: a text-changed event when the page text changed since the last
    // one, and a cursor event when the cursor moved.
    void Flushed();
    // Text-changed events sent so far.
    int TextEvents() const { return textEvents_; }

private:
    TTY& Tty() const;
    // The page text and where each row starts in it.
    struct Page {
        QString text;
        std::array<int, 25> rowStart{};
        int columns = 40;
    };
    Page Read() const;
    int CursorOffset(const Page& p) const;

    QString last_;
    int lastCursor_ = -1;
    int textEvents_ = 0;
};

// Makes the factory known to Qt once; the window calls it when it is built.
void InstallAccessibility();
// The window's interface after a flush (nothing while no screen reader listens).
void AccessibleFlushed(TTY& w);
// Tests listen without a platform bridge.
void SetAccessibleListening(bool on);

}  // namespace zuduze
