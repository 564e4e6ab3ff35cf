// Status line, icon blinking, and restoring or raising the window when the
// board writes, in general or only for private messages.
#include "app/notify.h"

#include <QLabel>
#include <QRegularExpression>
#include <QWidget>
#include <array>
#include <cstdio>

#include "core/cp1252.h"
#include "app/notifier_host.h"
#include "app/status_line.h"
#include "core/state.h"
#include "core/timer.h"
#include "net/connection.h"
#include "dialogs/controls.h"

#if ZZ_HAVE_XCB
#include <QGuiApplication>
#include <xcb/xcb.h>
#endif

namespace zuduze {

namespace {

constexpr QRgb kLightGrey = 0xC0C0C0;

const QRegularExpression& BackgroundRule() {
    static const QRegularExpression re(QStringLiteral("background(?:-color)?\\s*:\\s*([^;]*);?"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// While the window is iconified nothing else flushes the X connection under
// the glib event loop, and the blinking would reach the taskbar in bursts.
void PushToDisplay() {
#if ZZ_HAVE_XCB
    // The offscreen platform answers for X11 too, without a connection.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        if (xcb_connection_t* c = x11->connection()) xcb_flush(c);
#endif
}

}  // namespace

QRgb LabelBackground(const QLabel* label) {
    const QRegularExpressionMatch m = BackgroundRule().match(label->styleSheet());
    if (m.hasMatch()) {
        const QString v = m.captured(1).trimmed();
        static const QRegularExpression rgb(QStringLiteral("^rgb\\(\\s*(\\d+)\\s*,\\s*(\\d+)\\s*,\\s*(\\d+)\\s*\\)$"),
                                            QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch c = rgb.match(v);
        if (c.hasMatch())
            return qRgb(std::min(255, c.captured(1).toInt()), std::min(255, c.captured(2).toInt()),
                        std::min(255, c.captured(3).toInt())) & 0xFFFFFF;
        const QColor named = QColor::fromString(v);
        if (named.isValid()) return named.rgb() & 0xFFFFFF;
    }
    return label->palette().color(label->backgroundRole()).rgb() & 0xFFFFFF;
}

void SetLabelBackground(QLabel* label, QRgb colour) {
    QString css = label->styleSheet();
    const QString value = QStringLiteral("rgb(%1,%2,%3)").arg(qRed(colour)).arg(qGreen(colour)).arg(qBlue(colour));
    // Changed where it stands, so a rule inside a selector block stays inside it.
    const QRegularExpressionMatch m = BackgroundRule().match(css);
    if (m.hasMatch()) {
        css.replace(m.capturedStart(1), m.capturedLength(1), value);
        label->setStyleSheet(css);
        return;
    }
    css = css.trimmed();
    if (!css.isEmpty() && !css.endsWith(QLatin1Char(';'))) css += QLatin1Char(';');
    if (!css.isEmpty()) css += QLatin1Char(' ');
    css += QStringLiteral("background-color: %1;").arg(value);
    label->setStyleSheet(css);
}

std::string SavedColourText(QRgb colour) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "&H%06X", static_cast<unsigned>(colour & 0xFFFFFF));
    return buf;
}

QRgb ParseSavedColour(const std::string& text) {
    bool ok = false;
    unsigned v = 0;
    if (text.size() > 2 && (text.compare(0, 2, "&H") == 0 || text.compare(0, 2, "&h") == 0))
        v = QString::fromLatin1(text.substr(2)).toUInt(&ok, 16);
    else
        v = QString::fromLatin1(text).trimmed().toUInt(&ok, 10);
    // Anything unreadable gives back the status line's usual grey.
    return ok && v <= 0xFFFFFF ? v : kLightGrey;
}

void ShowFromIcon(QWidget* w) {
    // Back to the state it was minimised from: maximised and full screen stay so.
    const Qt::WindowStates was = w->windowState();
    if (was & Qt::WindowFullScreen)
        w->showFullScreen();
    else if (was & Qt::WindowMaximized)
        w->showMaximized();
    else
        w->showNormal();
}

Notifier::Notifier(NotifierHost& host) : host_(host) {
    restoreWindow = [this] {
        ShowFromIcon(host_.Window());
        host_.Window()->activateWindow();
    };
    bringToFront = [this] {
        host_.Window()->raise();
        host_.Window()->activateWindow();
    };
}

void Notifier::ShowStatus(const std::string& text) {
    host_.Status().ShowMessage(text);
    // Restarted, so that a second message is also readable for the whole 1.5 s.
    host_.StatusTimer().SetEnabled(false);
    host_.StatusTimer().SetEnabled(true);
}

void Notifier::SetRestingStatus(const std::string& text) {
    host_.Status().SetResting(text, host_.StatusTimer().Enabled());
}

void Notifier::OnTimer8() {
    // A tick with nothing saved leaves the line as it is.
    host_.Status().Restore();
    host_.StatusTimer().SetEnabled(false);
}

void Notifier::ShowIcon(int phase) {
    static const QString normal = QStringLiteral(":/icons/icon_panel.png");
    static const QString alternate = QStringLiteral(":/icons/icon_panel_yellow.png");
    host_.Window()->setWindowIcon(ProgramIcon(phase == 2 ? alternate : normal));
    PushToDisplay();
    host_.G().iconPhase = static_cast<int16_t>(phase == 2 ? 2 : 1);
}

void Notifier::OnTimer4() {
    if (!host_.Window()->isMinimized()) {
        host_.BlinkTimer().SetEnabled(false);
        return;
    }
    ShowIcon(host_.G().iconPhase == 1 ? 2 : 1);
}

void Notifier::Command5Click() {
    if (host_.G().iconPhase != 1) ShowIcon(1);
    host_.Window()->showMinimized();
}

bool Notifier::ScanForPrivateMessage(const std::string& text) {
    const auto& tags = host_.Conn().Protocol().messageTags;
    std::string& buf = host_.Conn().scanBuffer;
    buf += text;
    // The bottom-row positioning: RS VT in Prestel (home, up wraps to row 24), ESC [24;1H in VT100.
    const std::string marker(Traits(host_.G().emulation).bottomRow);
    const size_t keep = marker.size() - 1;
    for (;;) {
        const size_t p = buf.find(marker);
        if (p == std::string::npos) {
            // What is kept may be the start of a marker that the next block completes.
            if (buf.size() > keep) buf.erase(0, buf.size() - keep);
            return false;
        }
        if (buf.size() < 6) return false;  // the tag may still come
        buf.erase(0, p + marker.size());
        const std::string head = buf.substr(0, 4);
        for (std::string_view tag : tags)
            if (head == tag) {
                buf.clear();
                return true;
            }
    }
}

void Notifier::NotificationStep(const std::string& text) {
    Globals& g = host_.G();
    if (host_.Window()->isMinimized()) {
        if (g.restoreMode == 0) {
            if (!host_.BlinkTimer().Enabled()) host_.BlinkTimer().SetEnabled(true);
        } else if (g.restoreMode == 1) {
            if (g.iconPhase != 1) ShowIcon(1);
            restoreWindow();
        }
    }
    if (!host_.Window()->isMinimized() && g.frontMode == 1) bringToFront();
    const bool minimised = host_.Window()->isMinimized();
    const bool normal = !(host_.Window()->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    if ((minimised && g.restoreMode == 2) || (normal && g.frontMode == 2)) {
        if (ScanForPrivateMessage(text)) {
            if (minimised)
                restoreWindow();
            else
                bringToFront();
        }
    }
}

}  // namespace zuduze
