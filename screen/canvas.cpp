// Window layout per emulation, font-size probing and the emulation switch.
#include "screen/canvas.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <map>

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

double Columns(const Globals& g) {
    // Prestel keeps half a cell beside its 40 columns.
    return g.emulation == Emulation::Prestel ? 40.5 : Traits(g.emulation).columns;
}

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
    return Columns(g);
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

// Shows the key column right of the 40 columns (and of the screen's origin),
// moving it only when its place changed; heightTwips is the window's outer height.
void ShowKeyColumn(LayoutHost& w, double widthTwips, double heightTwips, int originX, bool keep) {
    const long left = std::lround(40.5 * w.TextWidthM());
    const double twipsPerPx = widthTwips / static_cast<double>(left);
    const KeyColumnParts parts = w.KeyColumnSizes();
    const KeyColumnPlace at = KeyColumnAt(left + originX, w.ScreenTopPx(), heightTwips, twipsPerPx, parts);
    LayoutState& s = w.layoutState;
    // Moved when its x changes; in a window that keeps its size the logo also follows the bottom.
    const bool moved = at.keysX != s.keyColumnPlace.keysX || (keep && at.logoTop != s.keyColumnPlace.logoTop);
    if (left != s.keyColumnLeft || moved) {
        w.G().nopaint = 1;
        s.keyColumnLeft = static_cast<int32_t>(left);
        s.keyColumnPlace = at;
        w.SetLogoVisible(false);
        w.PlaceKeyColumn(at);
    }
    w.SetKeyColumnVisible(true);
}

// The window's outer size for the font it has now (twips): the text, the
// frame, the top bar and in Prestel the key column. textWidth is without the column.
QSizeF OuterTwips(LayoutHost& w, double columns, double* textWidth = nullptr) {
    const QSizeF frame = w.FrameTwips();
    const double height = frame.height() + 24 * twips::FromPxY(w.TextHeightM()) + LineTopTwips(w);
    double width = frame.width() + columns * twips::FromPxX(w.TextWidthM());
    if (textWidth) *textWidth = width;
    if (w.G().emulation == Emulation::Prestel) {
        const long left = std::lround(40.5 * w.TextWidthM());
        // The separators too: the keys start after them, and would lose their right edge.
        const KeyColumnParts parts = w.KeyColumnSizes();
        const int column = parts.keyWidth + parts.separatorWidths[0] + parts.separatorWidths[1];
        width += column * (width / static_cast<double>(left));
    }
    return {width, height};
}

// Centred the first time, afterwards kept on the screen.
void PlaceOnScreen(LayoutHost& w, double width, double height) {
    const double sw = twips::ScreenWidth(), sh = twips::ScreenHeight();
    const QPointF at = w.PositionTwips();
    double top = at.y(), left = at.x();
    if (w.layoutState.centrePending) {
        w.layoutState.centrePending = false;
        w.layoutState.startCentred = true;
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

// The window may not be made smaller than the layout of the smallest cell.
void SmallestClientSize(LayoutHost& w) {
    const Globals& g = w.G();
    const float now = w.WindowFontSize();
    w.SetWindowFontSize(g.minFontSize);
    const QSize smallest = LayoutClientSize(w);
    w.SetWindowFontSize(now);
    w.SetSmallestClientSize(smallest);
}

}  // namespace

// The sizes tried; the bound keeps a screen of any size from searching for ever.
constexpr int kFirst = 8, kLast = 400;

void ProbeFontSizes(LayoutHost& w) {
    Globals& g = w.G();
    w.SetWindowFontSize(8);
    const float base = w.WindowFontSize();
    g.ceptMinFontSize = g.ceptMaxFontSize = g.vt100MinFontSize = g.vt100MaxFontSize = base;
    const double mw8 = std::max(1.0, twips::FromPxX(w.TextWidthM()));
    const double mh8 = std::max(1.0, twips::FromPxY(w.TextHeightM()));
    const QSizeF frame = w.FrameTwips();
    const double sw = twips::ScreenWidth(), sh = twips::ScreenHeight();
    // Both tests are monotone in the size: the limits are the last sizes that
    // pass, found by stepping from an estimate scaled from 8 points instead of
    // trying every size from 8 up (each new size loads a font engine).
    struct Probe {
        bool fitsWidth, tooHigh;
        float realised;
    };
    std::map<int, Probe> probes;
    auto probe = [&](int n) -> const Probe& {
        auto it = probes.find(n);
        if (it != probes.end()) return it->second;
        w.SetWindowFontSize(static_cast<float>(n));
        const double mw = twips::FromPxX(w.TextWidthM()), mh = twips::FromPxY(w.TextHeightM());
        return probes[n] = {frame.width() + 80.5 * mw <= sw, frame.height() + 24.24 * mh + LineTopTwips(w) > sh,
                            w.WindowFontSize()};
    };
    // The first n in [lo, hi] for which pred holds, hi + 1 when none.
    auto firstFrom = [](int guess, int lo, int hi, const auto& pred) {
        int n = std::clamp(guess, lo, hi);
        if (pred(n)) {
            while (n > lo && pred(n - 1)) --n;
            return n;
        }
        while (n < hi)
            if (pred(++n)) return n;
        return hi + 1;
    };
    auto guess = [](double room, double per8) {
        return static_cast<int>(std::clamp(room / per8 * kFirst, 0.0, static_cast<double>(kLast)));
    };
    const int high = firstFrom(guess(sh - frame.height() - LineTopTwips(w), 24.24 * mh8), kFirst, kLast,
                               [&](int n) { return probe(n).tooHigh; });
    // The width counts up to the size whose height stops the search, that one included.
    const int lastTried = std::min(high, kLast);
    const int wide = firstFrom(guess(sw - frame.width(), 80.5 * mw8), kFirst, lastTried,
                               [&](int n) { return !probe(n).fitsWidth; });
    if (wide > kFirst) g.vt100MaxFontSize = probe(wide - 1).realised;
    if (high > kFirst) g.ceptMaxFontSize = probe(high - 1).realised;
    // The window is left at the size the search stopped at.
    w.SetWindowFontSize(static_cast<float>(lastTried));
}

std::vector<float> FontSizeSteps(float minSize, float maxSize) {
    QScreen* sc = QGuiApplication::primaryScreen();
    const double dpi = sc && sc->logicalDotsPerInchY() > 0 ? sc->logicalDotsPerInchY() : 96.0;
    const long lo = std::max(1L, std::lround(minSize * dpi / 72.0)), hi = std::lround(maxSize * dpi / 72.0);
    std::vector<float> steps;
    for (long px = lo; px <= hi; ++px) steps.push_back(static_cast<float>(px * 72.0 / dpi));
    // The limits are sizes the window took; float noise must not drop either.
    if (steps.empty() || steps.front() != minSize) steps.insert(steps.begin(), minSize);
    if (steps.back() < maxSize) steps.push_back(maxSize);
    return steps;
}

QSize LayoutClientSize(LayoutHost& w) {
    const QSizeF frame = w.FrameTwips();
    const QSizeF outer = OuterTwips(w, Columns(w.G()));
    return {twips::ToPxX(outer.width()) - twips::ToPxX(frame.width()),
            twips::ToPxY(outer.height()) - twips::ToPxY(frame.height())};
}

float FittingFontSize(LayoutHost& w, QSize client) {
    Globals& g = w.G();
    SelectFontRange(g);
    const std::vector<float> steps = FontSizeSteps(g.minFontSize, g.maxFontSize);
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        if (*it > g.maxFontSize || *it < g.minFontSize) continue;
        w.SetWindowFontSize(*it);
        const QSize need = LayoutClientSize(w);
        if (need.width() <= client.width() && need.height() <= client.height()) return *it;
    }
    w.SetWindowFontSize(g.minFontSize);
    return g.minFontSize;
}

void setscreen(LayoutHost& w) {
    Globals& g = w.G();
    LayoutState& s = w.layoutState;
    ApplyPendingConfig(w);
    // Nothing is drawn until the new size and colours are set and the image cleared.
    g.nopaint = 1;
    const bool keep = w.KeepsWindowSize();
    // Another emulation in a window that keeps its size: the largest cell that fits it.
    if (keep && s.laidOut && g.emulation != s.laidOutEmulation) g.fontSize = FittingFontSize(w, w.ClientSizePx());
    s.laidOut = true;
    s.laidOutEmulation = g.emulation;
    const double columns = FitFontSize(w);
    const QSizeF frame = w.FrameTwips();
    s.frameAssumed = !w.FrameKnown();
    s.assumedFrame = frame;
    double textWidth = 0;
    const QSizeF outer = OuterTwips(w, columns, &textWidth);
    QPoint origin(0, 0);
    double heightTwips = outer.height();
    if (keep) {
        // Centred in the window; the margin shows the screen's background.
        const QSize client = w.ClientSizePx(), need = LayoutClientSize(w);
        origin = {std::max(0, (client.width() - need.width()) / 2), std::max(0, (client.height() - need.height()) / 2)};
        heightTwips = frame.height() + twips::FromPxY(client.height());
    }
    if (g.emulation == Emulation::Vt100)
        HideKeyColumn(w);
    else
        ShowKeyColumn(w, textWidth, heightTwips, origin.x(), keep);
    if (!keep) PlaceOnScreen(w, outer.width(), outer.height());
    w.SetScreenOrigin(origin);
    ApplyCellAndColours(w);
    if (g.emulation == Emulation::Prestel) w.SetLogoVisible(true);
    SmallestClientSize(w);
    w.Invalidate();
}

void FrameSettled(LayoutHost& w) {
    LayoutState& s = w.layoutState;
    if (!s.frameAssumed || !w.FrameKnown()) return;
    s.frameAssumed = false;
    if (w.FrameTwips() == s.assumedFrame) return;
    // Only the start-up layouts run before the window is mapped: the first one
    // centred it, unless it was put back where it was last time.
    s.centrePending = s.startCentred;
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
