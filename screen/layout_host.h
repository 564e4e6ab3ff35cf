// What the window layout (setscreen, the font-size probe and the emulation
// switch) needs from the main window: its font and the cell of "M", its frame
// and place on the screen, the key column and logo, the backing image, the
// status line and the switch request to the board.
#pragma once

#include <QFont>
#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QRgb>
#include <QSizeF>
#include <array>
#include <cstdint>
#include <string>

#include "core/emulation.h"

namespace zuduze {

struct Globals;

// Pixel sizes of the key column's parts.
struct KeyColumnParts {
    int keyWidth = 0;
    std::array<int, 2> separatorWidths{};  // the two lines left of the keys
    int logoWidth = 0, logoHeight = 0;
};

// Where the key column's parts go, pixels.
struct KeyColumnPlace {
    std::array<int, 2> separatorX{};
    int separatorTop = 0;  // under the top bar; the separators run down from there
    int keysX = 0;
    int logoX = 0, logoTop = 0;
    bool operator==(const KeyColumnPlace&) const = default;
};

// What the layout keeps from one run to the next.
struct LayoutState {
    bool centrePending = true;  // the next layout centres the window on the screen
    int32_t keyColumnLeft = 0;  // pixel x of the CEPT key column when it was last placed
    KeyColumnPlace keyColumnPlace;  // and where its parts went
    // The last layout sized and placed the window by an assumed frame, this one.
    bool frameAssumed = false;
    QSizeF assumedFrame;
    bool startCentred = false;  // the start-up layout centred the window (not a restored place)
    // The emulation of the last layout: another one refits a window that keeps its size.
    bool laidOut = false;
    Emulation laidOutEmulation = Emulation::Prestel;
};

class LayoutHost {
public:
    virtual ~LayoutHost() = default;

    LayoutState layoutState;

    virtual Globals& G() = 0;
    virtual void DebugTrace(const std::string& line) = 0;

    // The window's font: a requested size, the size it really got, the cell of "M" (pixels).
    virtual void SetWindowFontSize(float pt) = 0;
    virtual float WindowFontSize() const = 0;
    virtual int TextWidthM() const = 0;
    virtual int TextHeightM() const = 0;
    virtual QFont WindowFont() const = 0;
    // Pixel y where the text area starts, under the top bar.
    virtual int ScreenTopPx() const = 0;

    // In twips: outer minus inner size, the frame's top-left corner, and the
    // window given an outer size and moved there.
    virtual QSizeF FrameTwips() const = 0;
    // False while the frame is only assumed: the window manager tells it once the window is mapped.
    virtual bool FrameKnown() const = 0;
    virtual QPointF PositionTwips() const = 0;
    virtual void PlaceWindow(double left, double top, double width, double height) = 0;
    // True while the window keeps the size it has (maximised, full screen, or
    // sized by the user): the layout then centres the screen in it instead.
    virtual bool KeepsWindowSize() const = 0;
    virtual QSize ClientSizePx() const = 0;
    // Where the screen (text and key column) starts in the client area, pixels.
    virtual void SetScreenOrigin(QPoint origin) = 0;
    // The client area the smallest cell needs: the window is not made smaller.
    virtual void SetSmallestClientSize(QSize size) = 0;

    // The CEPT soft-key column with its separators, and the logo under it.
    virtual bool KeyColumnShown() const = 0;
    virtual KeyColumnParts KeyColumnSizes() const = 0;
    // Moves the parts; the keys stay hidden until SetKeyColumnVisible(true).
    virtual void PlaceKeyColumn(const KeyColumnPlace& at) = 0;
    virtual void SetKeyColumnVisible(bool visible) = 0;
    virtual void SetLogoVisible(bool visible) = 0;

    // The backing image: the cell every byte is drawn into, colours, clear, repaint.
    virtual void SetCellFont(const QFont& font, int cellWidth, int cellHeight) = 0;
    virtual void SetColours(QRgb fore, QRgb back) = 0;
    virtual void ClearWindow() = 0;
    virtual void Invalidate() = 0;

    // Status line: empty and grey (or saved so while a message shows), or a text on a colour.
    virtual void ResetStatusLine() = 0;
    virtual void ShowStatusLine(const std::string& text, QRgb background) = 0;

    // Sends the switch request for an emulation and waits for the board's
    // answer; false when a part did not go out.
    virtual bool SendSwitchRequest(Emulation emulation) = 0;
    virtual void DropConnection() = 0;
    // True when the other side takes no switch request (a service): an open
    // line then changes the emulation here only, as an idle window does.
    virtual bool SwitchesLocally() const { return false; }
};

}  // namespace zuduze
