// Window layout per emulation, font-size probing and the emulation switch.
#include "screen/canvas.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>

#include "core/old_runtime.h"
#include "core/state.h"
#include "screen/gdi.h"
#include "screen/screen_config.h"
#include "screen/twips.h"

namespace zuduze {

float RealisedFontSize(float pt) {
    QScreen* s = QGuiApplication::primaryScreen();
    const double dpi = s && s->logicalDotsPerInchY() > 0 ? s->logicalDotsPerInchY() : 96.0;
    const long px = std::max(1L, std::lround(pt * dpi / 72.0));
    return static_cast<float>(px * 72.0 / dpi);
}

namespace {

double LineTopTwips(const LayoutHost& w) { return twips::FromPxY(w.ScreenTopPx()); }

// A pending configuration text is read; the status line goes back to grey.
void ApplyPendingConfig(LayoutHost& w) {
    Globals& g = w.G();
    if (g.debugMode > 0) w.DebugTrace("setscreen - nextgraf [" + g.nextgraf + "]");
    if (g.nextgraf.empty()) return;
    ParseScreenConfig(g);
    w.ResetStatusLine();
}

// Sets the font to the size clamped to the emulation's limits; returns how
// many "M" wide the text area is.
double FitFontSize(LayoutHost& w) {
    Globals& g = w.G();
    SelectFontRange(g);
    // A size saved as text may differ from the largest only in its last digits.
    if (SingleText(g.fontSize) == SingleText(g.maxFontSize)) g.fontSize = g.maxFontSize;
    if (g.fontSize > g.maxFontSize) g.fontSize = g.maxFontSize;
    if (g.fontSize < g.minFontSize) g.fontSize = g.minFontSize;
    w.SetWindowFontSize(g.fontSize);
    // Prestel keeps half a cell beside its 40 columns.
    return g.emulation == Emulation::Prestel ? 40.5 : Traits(g.emulation).columns;
}

void HideKeyColumn(LayoutHost& w) {
    if (!w.KeyColumnShown()) return;
    w.G().nopaint = 1;
    w.SetLogoVisible(false);
    w.SetKeyColumnVisible(false);
}

// The separators right of the text, under the top bar, the keys after them
// and the logo centred under the keys, three of its heights above the bottom.
// twipsPerPx is the window's outer width in twips over the text width in pixels.
KeyColumnPlace KeyColumnAt(long left, int top, double heightTwips, double twipsPerPx, const KeyColumnParts& parts) {
    KeyColumnPlace at;
    at.separatorTop = top;
    long x = left;
    for (size_t i = 0; i < at.separatorX.size(); ++i) {
        x += parts.separatorWidths[i];
        at.separatorX[i] = static_cast<int>(x);
    }
    at.keysX = static_cast<int>(x);
    at.logoX = at.keysX + (parts.keyWidth - parts.logoWidth) / 2;
    at.logoTop = static_cast<int>(static_cast<long>(heightTwips) / std::max(1L, std::lround(twipsPerPx))) -
                 3 * parts.logoHeight;
    return at;
}

// Shows the key column right of the 40 columns, moving it only when the
// cell width changed; returns the width it adds to the window (twips).
double ShowKeyColumn(LayoutHost& w, double widthTwips, double heightTwips) {
    const long left = std::lround(40.5 * w.TextWidthM());
    const double twipsPerPx = widthTwips / static_cast<double>(left);
    const KeyColumnParts parts = w.KeyColumnSizes();
    if (left != w.layoutState.keyColumnLeft) {
        w.G().nopaint = 1;
        w.layoutState.keyColumnLeft = static_cast<int32_t>(left);
        w.SetLogoVisible(false);
        w.PlaceKeyColumn(KeyColumnAt(left, w.ScreenTopPx(), heightTwips, twipsPerPx, parts));
    }
    w.SetKeyColumnVisible(true);
    return parts.keyWidth * twipsPerPx;
}

// Centred the first time, afterwards kept on the screen.
void PlaceOnScreen(LayoutHost& w, double width, double height) {
    const double sw = twips::ScreenWidth(), sh = twips::ScreenHeight();
    const QPointF at = w.PositionTwips();
    double top = at.y(), left = at.x();
    if (w.layoutState.centrePending) {
        w.layoutState.centrePending = false;
        top = (sh - height) / 2;
        left = (sw - width) / 2;
    } else if (top > sh - height) {
        top = sh - height;
    } else if (top < -1) {
        top = 1;
    }
    if (left > sw - width)
        left = sw - width;
    else if (left < 0)
        left = 1;
    // A window larger than the screen still starts on it.
    if (top < 0) top = 1;
    if (left < 0) left = 1;
    w.PlaceWindow(left, top, width, height);
}

// The decoders' cell and the screen's colours; the image is cleared once, at the new size.
void ApplyCellAndColours(LayoutHost& w) {
    Globals& g = w.G();
    g.cellHeight = static_cast<int16_t>(w.TextHeightM());
    g.cellWidth = static_cast<int16_t>(w.TextWidthM());
    g.screenTop = static_cast<int16_t>(w.ScreenTopPx());
    w.SetCellFont(w.WindowFont(), g.cellWidth, g.cellHeight);
    DefaultForeground(g);
    w.SetColours(PaletteRgb(g.foregroundIndex), PaletteRgb(g.backgroundIndex));
    w.ClearWindow();
}

}  // namespace

void ProbeFontSizes(LayoutHost& w) {
    Globals& g = w.G();
    w.SetWindowFontSize(8);
    const float base = w.WindowFontSize();
    g.ceptMinFontSize = g.ceptMaxFontSize = g.vt100MinFontSize = g.vt100MaxFontSize = base;
    const QSizeF frame = w.FrameTwips();
    const double sw = twips::ScreenWidth(), sh = twips::ScreenHeight();
    // The bound keeps a screen of any size from looping for ever.
    for (int n = 8; n <= 400; ++n) {
        w.SetWindowFontSize(static_cast<float>(n));
        const double mw = twips::FromPxX(w.TextWidthM()), mh = twips::FromPxY(w.TextHeightM());
        if (frame.width() + 80.5 * mw <= sw) g.vt100MaxFontSize = w.WindowFontSize();
        if (frame.height() + 24.24 * mh + LineTopTwips(w) > sh) break;
        g.ceptMaxFontSize = w.WindowFontSize();
    }
}

void setscreen(LayoutHost& w) {
    Globals& g = w.G();
    ApplyPendingConfig(w);
    // Nothing is drawn until the new size and colours are set and the image cleared.
    g.nopaint = 1;
    const double columns = FitFontSize(w);
    const QSizeF frame = w.FrameTwips();
    w.layoutState.frameAssumed = !w.FrameKnown();
    w.layoutState.assumedFrame = frame;
    const double height = frame.height() + 24 * twips::FromPxY(w.TextHeightM()) + LineTopTwips(w);
    double width = frame.width() + columns * twips::FromPxX(w.TextWidthM());
    if (g.emulation == Emulation::Vt100)
        HideKeyColumn(w);
    else
        width += ShowKeyColumn(w, width, height);
    PlaceOnScreen(w, width, height);
    ApplyCellAndColours(w);
    if (g.emulation == Emulation::Prestel) w.SetLogoVisible(true);
    w.Invalidate();
}

void FrameSettled(LayoutHost& w) {
    LayoutState& s = w.layoutState;
    if (!s.frameAssumed || !w.FrameKnown()) return;
    s.frameAssumed = false;
    if (w.FrameTwips() == s.assumedFrame) return;
    // Only the start-up layouts run before the window is mapped: the first one centred it.
    s.centrePending = true;
    s.keyColumnLeft = 0;  // the logo's top depends on the window's height
    setscreen(w);
    // setscreen leaves the drawing to a repaint already under way; none is here,
    // so the page must be drawn again on the cleared image.
    w.G().nopaint = 0;
    w.Invalidate();
}

void SwitchEmulation(LayoutHost& w, Emulation newEmulation) {
    Globals& g = w.G();
    if (newEmulation == g.emulation || g.graphicsSwitchSent != 0) return;
    if (g.nextgraf.empty()) {
        g.nextgraf = BuildScreenConfig(g, w.WindowFontSize());
        g.nextgraf[2] = static_cast<char>('0' + StoredValue(newEmulation));
    }
    // A line that takes no switch request changes here only, as an idle window does.
    switch (g.STprg == stprg::kOpen && w.SwitchesLocally() ? stprg::kIdle : g.STprg) {
        case stprg::kOpen: {
            w.ShowStatusLine(" Cambio grafica in corso", 0xFF0000);
            const bool sent = w.SendSwitchRequest(newEmulation);
            // Marked first: dropping the line clears the mark again.
            g.graphicsSwitchSent = 1;
            if (!sent) w.DropConnection();
            break;
        }
        case stprg::kIdle:
            break;
        default:
            g.nextgraf.clear();
            break;
    }
}

}  // namespace zuduze
