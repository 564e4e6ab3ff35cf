// Window layout per emulation, font-size probing and the emulation switch.
#include "screen/canvas.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

#include "app/inet.h"
#include "screen/screen_config.h"
#include "screen/twips.h"
#include "core/old_runtime.h"

namespace zuduze {

float RealisedFontSize(float pt) {
    QScreen* s = QGuiApplication::primaryScreen();
    const double dpi = s && s->logicalDotsPerInchY() > 0 ? s->logicalDotsPerInchY() : 96.0;
    const long px = std::max(1L, std::lround(pt * dpi / 72.0));
    return static_cast<float>(px * 72.0 / dpi);
}

namespace {
double LineTopTwips(TTY& w) { return twips::FromPxY(w.Line3->Y1()); }
}  // namespace

void ProbeFontSizes(TTY& w) {
    Globals& g = w.g;
    w.SetWindowFontSize(8);
    const float base = w.WindowFontSize();
    g.ceptMinFontSize = g.ceptMaxFontSize = g.vt100MinFontSize = g.vt100MaxFontSize = base;
    const double frameW = twips::FrameWidth(&w), frameH = twips::FrameHeight(&w);
    const double sw = twips::ScreenWidth(), sh = twips::ScreenHeight();
    // The bound keeps a screen of any size from looping for ever.
    for (int n = 8; n <= 400; ++n) {
        w.SetWindowFontSize(static_cast<float>(n));
        const double mw = twips::FromPxX(w.TextWidthM()), mh = twips::FromPxY(w.TextHeightM());
        if (frameW + 80.5 * mw <= sw) g.vt100MaxFontSize = w.WindowFontSize();
        if (frameH + 24.24 * mh + LineTopTwips(w) > sh) break;
        g.ceptMaxFontSize = w.WindowFontSize();
    }
}

void setscreen(TTY& w) {
    Globals& g = w.g;
    if (g.debugMode > 0) w.DebugTrace("setscreen - nextgraf [" + g.nextgraf + "]");
    if (!g.nextgraf.empty()) {
        ParseScreenConfig(g);
        if (w.Timer8.Enabled()) {
            w.statusSaved = "&HC0C0C0|";
        } else {
            w.Label1->clear();
            w.Label1->setStyleSheet(QStringLiteral("background-color: rgb(192,192,192);"));
        }
    }
    g.nopaint = 1;
    // The clear happens once the new size and colours are set, below.

    double columns;
    if (g.emulation == 0) {
        g.maxFontSize = g.ceptMaxFontSize;
        g.minFontSize = g.ceptMinFontSize;
        columns = 40.5;
    } else {
        g.maxFontSize = g.vt100MaxFontSize;
        g.minFontSize = g.vt100MinFontSize;
        columns = 80;
    }
    DefaultForeground(g);

    if (SingleText(g.fontSize) == SingleText(g.maxFontSize)) g.fontSize = g.maxFontSize;
    if (g.fontSize > g.maxFontSize) g.fontSize = g.maxFontSize;
    if (g.fontSize < g.minFontSize) g.fontSize = g.minFontSize;
    w.SetWindowFontSize(g.fontSize);

    const double mwT = twips::FromPxX(w.TextWidthM()), mhT = twips::FromPxY(w.TextHeightM());
    double H = twips::FrameHeight(&w) + 24 * mhT + LineTopTwips(w);
    double W = twips::FrameWidth(&w) + columns * mwT;

    if (g.emulation == 1) {
        if (!w.Line6[0]->isHidden()) {
            g.nopaint = 1;
            w.Picture1->setVisible(false);
            w.Line6[0]->setVisible(false);
            w.Line6[1]->setVisible(false);
            for (int i = 0; i <= 8; ++i) {
                w.Line7[i]->setVisible(false);
                w.Line8[i]->setVisible(false);
                w.Label2[i]->setEnabled(false);
                w.Label2[i]->setVisible(false);
            }
        }
    } else {
        long k = std::lround(40.5 * w.TextWidthM());
        const double ratio = W / static_cast<double>(k);
        const int keyWidth = w.Label2[0]->width();
        if (k != w.keyColumnLeft) {
            g.nopaint = 1;
            w.keyColumnLeft = static_cast<int32_t>(k);
            w.Picture1->setVisible(false);
            for (int i = 0; i <= 1; ++i) {
                k += w.Line6[i]->BorderWidth();
                w.Line6[i]->SetLine(static_cast<int>(k), 0, static_cast<int>(k), 20000);
                w.Line6[i]->setVisible(true);
            }
            for (int i = 0; i <= 8; ++i) {
                w.Label2[i]->setVisible(false);
                const int top = w.Label2[i]->y();
                w.Line7[i]->SetLine(static_cast<int>(k), top - 1, static_cast<int>(k) + keyWidth, top - 1);
                w.Line8[i]->SetLine(static_cast<int>(k), top + w.Label2[i]->height(), static_cast<int>(k) + keyWidth,
                                    top + w.Label2[i]->height());
                w.Label2[i]->move(static_cast<int>(k), top);
            }
            const int ph = w.Picture1->height();
            const int top = static_cast<int>(static_cast<long>(H) / std::max(1L, std::lround(ratio))) - 3 * ph;
            w.Picture1->move(static_cast<int>(k) + (keyWidth - w.Picture1->width()) / 2, top);
        }
        w.Line6[0]->setVisible(true);
        w.Line6[1]->setVisible(true);
        for (int i = 0; i <= 8; ++i) {
            w.Label2[i]->setEnabled(true);
            w.Label2[i]->setVisible(true);
            w.Line7[i]->setVisible(true);
            w.Line8[i]->setVisible(true);
        }
        W += keyWidth * ratio;
    }

    const double sw = twips::ScreenWidth(), sh = twips::ScreenHeight();
    double top = twips::Top(&w), left = twips::Left(&w);
    if (w.centrePending) {
        w.centrePending = false;
        top = (sh - H) / 2;
        left = (sw - W) / 2;
    } else if (top > sh - H) {
        top = sh - H;
    } else if (top < -1) {
        top = 1;
    }
    if (left > sw - W)
        left = sw - W;
    else if (left < 0)
        left = 1;
    // A window larger than the screen still starts on it.
    if (top < 0) top = 1;
    if (left < 0) left = 1;
    twips::SetOuterSize(&w, W, H);
    twips::Move(&w, left, top);

    g.cellHeight = static_cast<int16_t>(w.TextHeightM());
    g.cellWidth = static_cast<int16_t>(w.TextWidthM());
    g.screenTop = static_cast<int16_t>(w.Line3->Y1());
    w.Image().SetCellFont(w.WindowFont(), g.cellWidth, g.cellHeight);

    w.SetForeColor(PaletteRgb(g.foregroundIndex));
    if (w.BackColor() != PaletteRgb(g.backgroundIndex)) w.SetBackColor(PaletteRgb(g.backgroundIndex));
    w.ClearWindow();
    if (g.emulation == 0) w.Picture1->setVisible(true);
    w.Invalidate();
}

void SwitchEmulation(TTY& w, int16_t newEmulation) {
    Globals& g = w.g;
    if (newEmulation == g.emulation || g.graphicsSwitchSent != 0) return;
    if (g.nextgraf.empty()) {
        g.nextgraf = BuildScreenConfig(g, w.WindowFontSize());
        g.nextgraf[2] = static_cast<char>('0' + newEmulation);
    }
    switch (g.STprg) {
        case 2:
            w.Label1->setText(QStringLiteral(" Cambio grafica in corso"));
            w.Label1->setStyleSheet(QStringLiteral("background-color: rgb(255,0,0);"));
        {
            // Both requests go out even if the first fails; the drop comes last.
            bool ok = w.conn.SendAtOnce("*#\r");
            ok = w.conn.SendAtOnce(newEmulation == 0 ? "PST\r" : "AS8\r") && ok;
            w.Timer5.SetEnabled(true);
            g.graphicsSwitchSent = 1;
            if (!ok) w.conn.ForcedDisconnect();
            break;
        }
        case 0:
            break;
        default:
            g.nextgraf.clear();
            break;
    }
}

}  // namespace zuduze
