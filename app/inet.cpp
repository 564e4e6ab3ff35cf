// The main window TTY: controls, start-up, repaint, shut-down and dialog placement.
#include "app/inet.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetricsF>
#include <QIcon>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QPaintEvent>
#include <QWheelEvent>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>
#include <utility>

#include "app/accessible_screen.h"
#include "cept/cept.h"
#include "core/cp1252.h"
#include "dialogs/line_shape.h"
#include "dialogs/modal.h"
#include "dialogs/controls.h"
#include "dialogs/form12.h"
#include "dialogs/form13.h"
#include "dialogs/form2.h"
#include "dialogs/form6.h"
#include "dialogs/form9.h"
#include "screen/canvas.h"
#include "screen/cell_font.h"
#include "screen/screen_config.h"
#include "screen/twips.h"
#include "store/config.h"
#include "store/function_keys.h"
#include "core/old_runtime.h"
#include "vt100/vt100.h"

// The icons live in the static library; their resource must be registered by hand.
static void InitIconResources() { Q_INIT_RESOURCE(icons); }

namespace zuduze {

TTY::TTY(ProgramFiles files, QWidget* parent)
    : QWidget(parent),
      cept_(std::make_unique<Cept>(*this)),
      vt_(std::make_unique<Vt100>(*this)),
      cept(*cept_),
      vt(*vt_),
      Timer1(1000, [this] { OnTimer1(); }, this),
      Timer2(30000, [this] { conn.OnTimer2(); }, this),
      Timer3(10000, [this] { conn.OnTimer3(); }, this),
      Timer4(1000, [this] { notify.OnTimer4(); }, this),
      Timer5(60000, [this] { conn.OnTimer5(); }, this),
      Timer6(10, [this] { conn.OnTimer6(); }, this),
      Timer7(30000, [this] { conn.OnTimer7(); }, this),
      Timer8(1500, [this] { notify.OnTimer8(); }, this),
      files_(std::move(files)) {
    InitIconResources();
    InstallAccessibility();
    vt.SetHistory(&vtHistory);
    setWindowTitle(QStringLiteral("T A V     v o r"));
    setWindowIcon(ProgramIcon(QStringLiteral(":/icons/icon_program.png")));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // Resizable: the layout picks the largest cell that fits what the user makes of it.
    resize(twips::InnerSizeFor(this, 6552, 5268));
    dc_.onDirty = [this](const QRect& r) { update(r.translated(screenOrigin_)); };
    // Cells written by a call go on the image when it returns to the event loop, at most
    // once a frame: no screen shows more, and a fast board sends many blocks a frame.
    dc_.onPending = [this] { ScheduleFlush(); };
    exitFunction = [](int code) { EndProcess(code); };
    systemBeep = [] { QApplication::beep(); };
    BuildControls();
    SetWindowFontSize(12);
    ClearWindow();
}

TTY::~TTY() { delete form13_; }

void TTY::BuildControls() {
    topBar.Build(this);
    statusLine.Build(this);
    // The top bar's right bevel and the separators lie over the status line's edge.
    statusLine.Label1->stackUnder(topBar.Line9);
    softKeys.Build(this);
    topBar.onClick = [this](TopBar::Button b) { TopBarClick(b); };
    softKeys.onClick = [this](int index) { keys.SoftKeyClick(index); };
}

void TTY::TopBarClick(TopBar::Button b) {
    switch (b) {
        case TopBar::Button::Exit: AskExit(); break;
        case TopBar::Button::Connect:
            if (!replay.Active()) conn.Command2Click();  // off line: no board to call
            break;
        case TopBar::Button::Options: OpenOptions(); break;
        case TopBar::Button::Notice: OpenHelp(-8); break;
        case TopBar::Button::Minimise: notify.Command5Click(); break;
        case TopBar::Button::Help: OpenHelp(0); break;
    }
}

bool TTY::event(QEvent* e) {
    // Tab and the Alt combinations belong to the terminal, not to focus moves or menus.
    if (e->type() == QEvent::ShortcutOverride) {
        e->accept();
        return true;
    }
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Tab) {
        keyPressEvent(static_cast<QKeyEvent*>(e));
        return true;
    }
    return QWidget::event(e);
}

void TTY::keyPressEvent(QKeyEvent* e) {
    // Modifiers alone and the keys that move the view leave it where it is;
    // any other key brings back the live screen.
    const int k = e->key();
    const bool scrollKey = (e->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier &&
                           (k == Qt::Key_PageUp || k == Qt::Key_PageDown);
    const bool modifier = k == Qt::Key_Shift || k == Qt::Key_Control || k == Qt::Key_Alt || k == Qt::Key_Meta ||
                          k == Qt::Key_AltGr;
    // Copying takes the view as it is, scrolled back or not.
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const bool copyKey = (k == Qt::Key_C && mods == (Qt::ControlModifier | Qt::ShiftModifier)) ||
                         (k == Qt::Key_Insert && mods == Qt::ControlModifier);
    if (!scrollKey && !modifier && !copyKey) BackToLive();
    if (clip.KeyPress(e)) return;
    if (!keys.KeyEvent(e)) QWidget::keyPressEvent(e);
}

void TTY::wheelEvent(QWheelEvent* e) {
    const int notches = e->angleDelta().y() / 120;
    if (notches == 0 || !ScrollbackAvailable()) {
        QWidget::wheelEvent(e);
        return;
    }
    ScrollWheel(notches);
    e->accept();
}

void TTY::mousePressEvent(QMouseEvent* e) {
    if (!clip.MousePress(e)) QWidget::mousePressEvent(e);
}

void TTY::mouseMoveEvent(QMouseEvent* e) {
    if (!clip.MouseMove(e)) QWidget::mouseMoveEvent(e);
}

void TTY::mouseReleaseEvent(QMouseEvent* e) {
    if (!clip.MouseRelease(e)) QWidget::mouseReleaseEvent(e);
}

// The press before it was counted already: the selection counts clicks itself.
void TTY::mouseDoubleClickEvent(QMouseEvent* e) { e->accept(); }

void TTY::keyReleaseEvent(QKeyEvent* e) {
    if (!keys.KeyEvent(e)) QWidget::keyReleaseEvent(e);
}

void TTY::SetWindowFontSize(float pt) {
    windowFontSize_ = RealisedFontSize(pt);
    const QSize cell = CellOfM(WindowFont());
    mWidth_ = cell.width();
    mHeight_ = cell.height();
}

QFont TTY::WindowFont() const { return TerminalFont(fontName_, windowFontSize_); }

void TTY::SetBackColor(QRgb c) { backColor_ = c & 0xFFFFFF; }

void TTY::ClearWindow() {
    dc_.SetDevicePixelRatio(devicePixelRatioF());
    dc_.Resize(std::max(1, width() - screenOrigin_.x()), std::max(1, height() - screenOrigin_.y()), backColor_);
}

bool TTY::IsMinimized() const { return (windowState() & Qt::WindowMinimized) != 0; }

void TTY::Beep() {
    if (!beepClock_.isValid()) beepClock_.start();
    if (beepGate_.Allow(beepClock_.elapsed()) && systemBeep) systemBeep();
}

void TTY::SetScreen() { setscreen(*this); }

void TTY::SwitchEmulation(Emulation emulation) { zuduze::SwitchEmulation(*this, emulation); }

Decoder& TTY::DecoderFor(Emulation e) {
    return e == Emulation::Prestel ? static_cast<Decoder&>(cept) : vt;
}

void TTY::DecoderWrite(int16_t& mode, std::string& text) {
    // New text is drawn on the live screen.
    if (mode != decoder_mode::kPageText) BackToLive();
    ActiveDecoder().Write(mode, text);
}

Form6& TTY::GetForm6() {
    if (!form6_) form6_ = std::make_unique<Form6>();
    return *form6_;
}

Form12& TTY::GetForm12() {
    if (!form12_) form12_ = std::make_unique<Form12>();
    return *form12_;
}

void TTY::Load(bool debugSwitch) {
    if (debugSwitch) g.debugMode = -1;
    std::string dir = files_.FontDir();
    if (dir.empty() || dir.back() != '/') dir += '/';
    g.fontFileBase = dir + "TAV_CEPT";
    // The installed font belongs to the package, not to this run.
    fonts_.SetFileRemovable(!files_.Installed());
    InitProgram();
}

void TTY::ShowMessage(const std::string& text) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("T A V  V O r"), QString::fromStdString(text), QMessageBox::Ok,
                    this);
    ShowModal(box);
}

void TTY::InitProgram() {
    const StoreResult keys = ReadFunctionKeys(g, files_.Path(".key"));
    if (!keys.ok) ShowMessage(keys.message);
    std::string face = fontName_.toStdString();
    fonts_.CheckFont(face, [this](const std::string& msg) {
        Form6& f = GetForm6();
        f.Label2->setText(UiText(msg));
        FitLabel(f.Label2);
        ShowModal(f);
    });
    fontName_ = QString::fromStdString(face);
    ProbeFontSizes(*this);
    const StoreResult cfg = ReadConfigFile(g, config, files_.Path(".cfg"), [this] { ShowModal(GetForm12()); });
    if (!cfg.ok) ShowMessage(cfg.message);
    // The directory's bad lines are said once, here; the window lists them again.
    const BoardsLoad boards = LoadBoards(files_.Path(".boards"));
    boards_ = boards.dir;
    if (!boards.result.ok) ShowMessage(boards.result.message);
    if (!boards_.problems.empty()) {
        std::string text = "Rubrica " + files_.Path(".boards") + ", righe saltate:";
        constexpr size_t kShown = 10;
        for (size_t i = 0; i < boards_.problems.size() && i < kShown; ++i) text += "\n" + boards_.problems[i];
        if (boards_.problems.size() > kShown)
            text += "\n... e altre " + std::to_string(boards_.problems.size() - kShown);
        ShowMessage(text);
    }
    layoutState.centrePending = true;
    Timer1.SetEnabled(false);
    DefaultForeground(g);
    SelectFontRange(g);
    if (g.fontSize == 0)
        g.fontSize = g.maxFontSize;
    else if (g.fontSize < g.minFontSize)
        g.fontSize = g.minFontSize;
    else if (g.fontSize > g.maxFontSize)
        g.fontSize = g.maxFontSize;
    // The hidden emulation's welcome page goes into its model only.
    Decoder& hidden = DecoderFor(Other(g.emulation));
    hidden.Reset();
    hidden.Welcome(decoder_mode::kModelOnly);
    ActiveDecoder().Reset();
    ActiveDecoder().Welcome(decoder_mode::kDraw);
    RestorePlace();  // reads the settings file
    if (settings.GetInt(kDoubleHeightKey, 0) == 1) {
        DecoderFor(Emulation::Prestel).SetDoubleHeight(true);
        if (ActiveDecoder().Kind() == Emulation::Prestel) ActiveDecoder().Repaint();
    }
    g.nopaint = 0;
    show();
    Timer4.SetEnabled(false);
}

void TTY::Invalidate() {
    if (inRepaint_ || repaintQueued_) return;
    repaintQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        repaintQueued_ = false;
        Repaint();
    });
}

void TTY::ScheduleFlush() {
    if (flushQueued_) return;
    flushQueued_ = true;
    const QScreen* s = screen();
    const double hz = s && s->refreshRate() > 1 ? s->refreshRate() : 60.0;
    const qint64 frame = std::clamp<qint64>(std::llround(1000.0 / hz), 4, 40);
    const qint64 since = lastFlush_.isValid() ? lastFlush_.elapsed() : frame;
    QTimer::singleShot(static_cast<int>(std::max<qint64>(0, frame - since)), this, [this] { FlushNow(); });
}

void TTY::FlushNow() {
    flushQueued_ = false;
    clip.BeforeFlush();
    dc_.Flush();
    lastFlush_.restart();
    AccessibleFlushed(*this);
}

void TTY::Repaint() {
    if (g.debugMode > 0) DebugTrace("Paint - nopaint " + Str(g.nopaint));
    if (g.nopaint != 0) {
        g.nopaint = 0;
        return;
    }
    inRepaint_ = true;
    const bool timer6WasOn = Timer6.Enabled();
    if (timer6WasOn) Timer6.SetEnabled(false);
    const Emulation emulationBefore = g.emulation;
    if (g.graphicsSwitchSent == 0 && !g.nextgraf.empty()) ParseScreenConfig(g);
    // A size chosen by the keys or the options resizes the window to fit, as ever.
    if (WindowFontSize() != g.fontSize) userSized_ = false;
    if (WindowFontSize() != g.fontSize || g.emulation != emulationBefore) setscreen(*this);
    Timer4.SetEnabled(false);
    if (g.iconPhase != 1) {
        setWindowIcon(ProgramIcon(QStringLiteral(":/icons/icon_panel.png")));
        g.iconPhase = 1;
    }
    DefaultForeground(g);
    if (ForeColor() != PaletteRgb(g.foregroundIndex)) SetForeColor(PaletteRgb(g.foregroundIndex));
    if (BackColor() != PaletteRgb(g.backgroundIndex)) {
        Dc().SetBkMode(OPAQUE);
        SetBackColor(PaletteRgb(g.backgroundIndex));
        // A new window background covers the whole client area, the strip beside the 40 columns too.
        ClearWindow();
        Dc().SetBkColor(BackColor());
        Dc().SetBkMode(OPAQUE);
    }
    // A replay shows its frame as an open line shows the board's page.
    const bool pageShown = g.STprg == stprg::kOpen || replay.Active();
    if (!pageShown || g.emulation != Emulation::Vt100) BackToLive();
    if (pageShown && vtHistory.Back() > 0)
        vt.PaintView();
    else if (pageShown)
        ActiveDecoder().Repaint();
    else
        ActiveDecoder().Welcome(decoder_mode::kDraw);
    if (timer6WasOn) Timer6.SetEnabled(true);
    g.nopaint = 0;
    inRepaint_ = false;
    FlushNow();
    ++repaintsDrawn;
    emit repainted();
}

// A tick left over from a switch to an emulation without one stops Timer1.
void TTY::OnTimer1() {
    if (ActiveDecoder().HasTick()) {
        int16_t mode = decoder_mode::kTick;
        std::string empty;
        ActiveDecoder().Write(mode, empty);
        FlushNow();
    } else {
        Timer1.SetEnabled(false);
    }
}

void TTY::paintEvent(QPaintEvent* e) {
    // Only copies the backing image out; the program's own repaint runs elsewhere.
    QPainter p(this);
    const QImage& image = dc_.Flushed();
    const double s = image.devicePixelRatio();
    const QPoint o = screenOrigin_;
    // The margin left of and above the screen, in the screen's background.
    if (o.x() > 0 || o.y() > 0) {
        const QRegion margin = QRegion(rect()) - QRegion(QRect(o, size()));
        for (const QRect& r : e->region() & margin) p.fillRect(r, QColor(backColor_));
    }
    for (const QRect& r : e->region() & QRegion(QRect(o, size()))) {
        const QRect in = r.translated(-o);
        p.drawImage(QRectF(r), image, QRectF(in.x() * s, in.y() * s, in.width() * s, in.height() * s));
    }
    if (frameLog_ >= 0) {
        timespec t{};
        clock_gettime(CLOCK_REALTIME, &t);
        char line[64];
        const int n = std::snprintf(line, sizeof line, "%lld %llu\n",
                                    static_cast<long long>(t.tv_sec) * 1000000 + t.tv_nsec / 1000,
                                    static_cast<unsigned long long>(bytesToDecoders_));
        [[maybe_unused]] const ssize_t w = ::write(frameLog_, line, static_cast<size_t>(n));
    }
}

void TTY::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    Invalidate();
}

void TTY::moveEvent(QMoveEvent* e) {
    QWidget::moveEvent(e);
    NoteNormalPlace();
    // The window manager moves the window when it frames it; then the frame is known.
    if (layoutState.frameAssumed) QTimer::singleShot(0, this, [this] { SettleFrame(); });
}

void TTY::SettleFrame() {
    // Not while iconified: placing the window then would bring it back. The restore does it.
    if (!IsMinimized()) FrameSettled(*this);
}

void TTY::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange) {
        auto* sc = static_cast<QWindowStateChangeEvent*>(e);
        if ((sc->oldState() & Qt::WindowMinimized) && !IsMinimized()) {
            if (layoutState.frameAssumed) QTimer::singleShot(0, this, [this] { SettleFrame(); });
            Invalidate();
        }
    }
}

void TTY::closeEvent(QCloseEvent* e) {
    g.exitConfirmed = 1;
    if (g.STprg == stprg::kLookup) {
        Form9 f(*this);
        ShowModal(f);
    }
    if (g.exitConfirmed != 0) {
        e->accept();
        ExitProgram();
    } else {
        e->ignore();
    }
}

void TTY::AskExit() {
    Form2 f(*this);
    ShowModal(f);
}

void TTY::ExitProgram() {
    conn.localDisconnect = 1;
    for (Timer* t : {&Timer1, &Timer2, &Timer3, &Timer4, &Timer5, &Timer6, &Timer7}) t->SetEnabled(false);
    conn.Close();
    conn.recorder.Flush();  // the process ends without running destructors
    // A file that cannot be written is reported; the program still ends. A
    // replay's emulation comes from its file, so it does not become the setting.
    const StoreResult saved = replay.Active() ? StoreResult{}
                                              : SaveConfigFile(g, config, files_.Path(".cfg"), WindowFontSize());
    if (!saved.ok) ShowMessage(saved.message);
    KeepPlace();
    const StoreResult place = settings.Save();
    if (!place.ok) ShowMessage(place.message);
    if (!g.fontFileBase.empty()) fonts_.RemoveFont(g.fontFileBase);
    if (exitFunction) exitFunction(0);
}

void EndProcess(int code) {
    // Everything worth keeping is saved by now. A normal exit would run Qt
    // Network's exit handler, which waits for a host-name lookup still
    // blocking in its thread; the program must end at once instead.
    std::fflush(nullptr);
    std::_Exit(code);
}

void TTY::DebugTrace(const std::string& line) {
    if (form13_) form13_->DebugTrace(line);
}

void TTY::ToggleDebugWindow() {
    if (g.debugMode == -1) {
        g.debugMode = 1;
        if (!form13_) form13_ = new Form13(*this);
        form13_->show();
    } else if (g.debugMode == 1) {
        g.debugMode = -1;
        if (form13_) {
            form13_->close();
            form13_->Clear();
        }
    }
}

void TTY::CenterOverMain(QWidget* dialog) {
    if (g.altHeld == 1) {
        g.altHeld = 0;
        keys.ShowAltState(false);
    }
    const double mt = twips::Top(this), ml = twips::Left(this);
    const double mh = twips::OuterHeight(this), mw = twips::OuterWidth(this);
    const double dh = twips::FromPxY(dialog->frameGeometry().height());
    const double dw = twips::FromPxX(dialog->frameGeometry().width());
    double top = dh < mh ? mt + (mh - dh) / 2 : dh > mh ? mt - (dh - mh) / 2 : mt;
    double left = dw < mw ? ml + (mw - dw) / 2 : dw > mw ? ml - (dw - mw) / 2 : ml;
    if (top < 1) top = 1;
    if (left < 1) left = 1;
    const double sh = twips::ScreenHeight(), sw = twips::ScreenWidth();
    if (top + dh > sh) top = sh - dh;
    if (left + dw > sw) left = sw - dw;
    twips::Move(dialog, left, top);
}

}  // namespace zuduze
