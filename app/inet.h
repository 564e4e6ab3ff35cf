// The main window TTY: the terminal screen (a backing image the decoders draw
// into), its top bar, status line and soft-key column, the eight timers, and
// its side of the host interfaces its subsystems see it through.
#pragma once

#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "core/beep_gate.h"
#include "core/program_files.h"
#include "core/state.h"
#include "app/clipboard.h"
#include "app/keyboard.h"
#include "app/keyboard_host.h"
#include "app/notifier_host.h"
#include "app/notify.h"
#include "app/paste.h"
#include "app/replay.h"
#include "app/soft_keys.h"
#include "app/status_line.h"
#include "app/top_bar.h"
#include "core/timer.h"
#include "dialogs/dialog_host.h"
#include "font/font_install.h"
#include "net/connection.h"
#include "screen/decoder_host.h"
#include "screen/layout_host.h"
#include "store/config.h"
#include "store/settings_file.h"
#include "screen/image_dc.h"
#include "vt100/vt100_history.h"

namespace zuduze {

inline constexpr const char* kDoubleHeightOnStatus = "Doppia altezza attiva";
inline constexpr const char* kDoubleHeightOffStatus = "Doppia altezza disattiva";
// The settings-file key of Alt+H: 1 on, anything else off.
inline constexpr const char* kDoubleHeightKey = "prestel.double_height";

class Cept;
class Decoder;
class Form6;
class Form12;
class Form13;
class Vt100;

// Ends the process at once: no exit handlers, no static destructors.
[[noreturn]] void EndProcess(int code);

class TTY : public QWidget,
            public DecoderHost,
            public DialogHost,
            public LayoutHost,
            public ConnectionHost,
            public KeyboardHost,
            public NotifierHost {
    Q_OBJECT
public:
    explicit TTY(ProgramFiles files, QWidget* parent = nullptr);
    ~TTY() override;

    // Start-up after the checks of main(): fontFileBase, InitProgram.
    void Load(bool debugSwitch);
    void InitProgram();
    // Shut-down; calls the exit function (the process ends) unless tests replaced it.
    void ExitProgram() override;
    // The repaint handler; runs when the window is invalidated, never inside paintEvent.
    void Repaint() override;
    // Asks for a repaint: coalesced into one call from the event loop.
    void Invalidate() override;

    // Trace line into the debug window (callers test debugMode > 0 first).
    void DebugTrace(const std::string& line) override;
    // Alt+Home: opens or closes the debug window.
    void ToggleDebugWindow() override;
    // Places a dialog over the main window (twips), cancelling a pending Alt.
    void CenterOverMain(QWidget* dialog) override;

    // The window's font: the terminal face and the size it reports.
    QString WindowFontName() const override { return fontName_; }
    void SetWindowFontName(const QString& face) { fontName_ = face; }
    float WindowFontSize() const override { return windowFontSize_; }
    void SetWindowFontSize(float pt) override;
    // Text width and height of "M" in pixels at the window's font.
    int TextWidthM() const override { return mWidth_; }
    int TextHeightM() const override { return mHeight_; }
    QFont WindowFont() const override;

    // Window colours (the background is what a clear fills with).
    QRgb BackColor() const { return backColor_; }
    void SetBackColor(QRgb c);
    QRgb ForeColor() const { return foreColor_; }
    void SetForeColor(QRgb c) { foreColor_ = c & 0xFFFFFF; }
    // Clears the backing image to the background colour.
    void ClearWindow() override;

    // Process end, replaceable by tests.
    std::function<void(int)> exitFunction;
    // The system beep itself; Beep() lets through at most one per beep's length.
    std::function<void()> systemBeep;

    // The subsystems' calls that tests and the other windows make too.
    bool IsMinimized() const override;
    void Beep() override;
    void SetScreen() override;  // setscreen: the layout for the font size and the emulation
    void SwitchEmulation(Emulation emulation) override;
    // Straight into the active decoder; the data path's queue is the road for text.
    void DecoderWrite(int16_t& mode, std::string& text);

    // Tests may route drawing through a recording context.
    void SetDcOverride(Gdi* dc) { dcOverride_ = dc ? dc : &dc_; }

    ImageDc& Image() { return dc_; }
    const ProgramFiles& Files() const override { return files_; }
    FontInstaller& Fonts() { return fonts_; }
    Form6& GetForm6();
    Form12& GetForm12();
    Form13* DebugWindow() { return form13_; }

    // A modal warning with the program's caption (file errors).
    void ShowMessage(const std::string& text);
    // Shows Form2 (exit confirmation).
    void AskExit() override;
    // The program's other windows (top bar and hot keys).
    void OpenOptions() override;           // Form5
    void OpenMemo() override;              // Form8
    void OpenFunctionKeys() override;      // Form10
    void OpenHelp(int16_t page) override;  // Form11 at helpPage = page (0 or -8)
    void OpenSendText() override;          // Form14
    void OpenBoards() override;            // Form15, the directory
    // The directory as read at start; connecting by one of its entries (only while idle).
    BoardDirectory& Boards() override { return boards_; }
    void ConnectTo(const BoardEntry& entry) override;

    // VT100 scrollback (scrollback.cpp): moved by lines (positive goes back), by
    // a page, by wheel notches; anything received or typed returns to live.
    VtHistory vtHistory;
    bool ScrollbackAvailable() const;
    void ScrollView(int lines);
    void ScrollPage(bool back) override;
    void ScrollWheel(int notches);
    void BackToLive();

    // F11 and Alt+Enter (window_place.cpp).
    void ToggleFullScreen() override;
    // The window's place and state from the settings file, when they still fit
    // a screen; and back into it, saved at exit.
    SettingsFile settings;
    void RestorePlace();
    void KeepPlace();
    // The window manager may resize before it reports maximised: a normal place counts once it settled.
    void NoteNormalPlace();
    // Where the screen's image starts in the window (its margin shows the background).
    QPoint ScreenOrigin() const { return screenOrigin_; }

    // Alt+R: concealed text shown or hidden; only the drawing changes.
    void ToggleReveal() override;
    // Alt+H: Prestel double-height rows drawn over two rows, kept in the settings file.
    void ToggleDoubleHeight() override;
    // The terminal area as the window shows it (24 rows of 40 or 80 cells), at device pixels.
    QImage PagePicture() const;
    // Alt+Shift+F: the page picture saved beside the memo file.
    void SavePagePicture() override;
    // Alt+Shift+E: the Prestel page saved beside the memo file as .tti, its
    // edit.tf link on the clipboard.
    void ExportPage() override;
    // Alt+G and --record: what the board sends appended to the capture file.
    void ToggleRecording() override;
    // A data file beside the memo file, by extension (".cap").
    std::string BesideMemo(const std::string& ext) const;

    Globals g;
    ConfigTexts config;

private:
    // The decoders are held apart so that this header need not include them.
    std::unique_ptr<Cept> cept_;
    std::unique_ptr<Vt100> vt_;

public:
    Cept& cept;                 // the Prestel (CEPT) decoder, 24 x 40
    Vt100& vt;                  // the VT100 decoder, 24 x 80
    // The decoder of an emulation, and the one the window shows now.
    Decoder& DecoderFor(Emulation e);
    Decoder& ActiveDecoder() override { return DecoderFor(g.emulation); }
    Connection conn{*this, g};  // IPPort1 and the board connection
    Keyboard keys{*this};       // key handlers, hot keys, soft-key clicks
    Clipboard clip{*this};      // the mouse selection, the X selection and the copy
    Paste paste{*this};         // pasting into the line
    Notifier notify{*this};     // status messages, the blinking icon, raising on messages
    Replay replay{*this};       // stepping through a capture off line

    Timer Timer1;  // flash tick of the CEPT page (blinking text and cursor), 1 s; CeptWrite enables it
    Timer Timer2;  // keep-alive byte to the board every 30 s while connected
    Timer Timer3;  // connection watchdog: counts waitTicks down in 10 s ticks, then wakes Timer6
    Timer Timer4;  // blinks the icon every second while minimised and the board writes
    Timer Timer5;  // answer timeout, 60 s after a line or soft key was sent
    Timer Timer6;  // runs the connection sequence, one burst every 10 ms
    Timer Timer7;  // connection watchdog: counts watchdogTicks down in 30 s ticks, then wakes Timer6
    Timer Timer8;  // puts the status line back 1.5 s after a message

    TopBar topBar;          // command1, Command2..Command4, command5, command6 and their bevels
    StatusLine statusLine;  // Label1 and what a message covers
    SoftKeys softKeys;      // Label2(0..8), their bevels, the separators and the logo Picture1

    // Counts repaints that drew (tests).
    int repaintsDrawn = 0;
    // For measurements (ZUDUZE_FRAME_LOG): each painted frame appends a line
    // "<wall-clock microseconds> <bytes written to the decoders so far>" to fd.
    void SetFrameLog(int fd) { frameLog_ = fd; }

signals:
    void repainted();

protected:
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool event(QEvent* e) override;

private:
    int frameLog_ = -1;
    uint64_t bytesToDecoders_ = 0;
    // The host interfaces' side that only the subsystems call, through those interfaces.
    // DecoderHost
    Globals& G() override { return g; }
    Gdi& Dc() override { return *dcOverride_; }
    void SetTimer1(bool enabled) override { Timer1.SetEnabled(enabled); }
    bool Timer1Enabled() const override { return Timer1.Enabled(); }
    // DialogHost (the three timers also the ConnectionHost's)
    QWidget* Window() override { return this; }
    Connection& Conn() override { return conn; }
    Timer& KeepAliveTimer() override { return Timer2; }
    Timer& AnswerTimer() override { return Timer5; }
    Timer& StepTimer() override { return Timer6; }
    // LayoutHost: the widgets setscreen moves, the status line and the switch request.
    int ScreenTopPx() const override { return topBar.ScreenTopPx(); }
    QSizeF FrameTwips() const override;
    bool FrameKnown() const override;
    QPointF PositionTwips() const override;
    void PlaceWindow(double left, double top, double width, double height) override;
    bool KeepsWindowSize() const override;
    QSize ClientSizePx() const override;
    void SetScreenOrigin(QPoint origin) override;
    void SetSmallestClientSize(QSize size) override;
    bool KeyColumnShown() const override;
    KeyColumnParts KeyColumnSizes() const override;
    void PlaceKeyColumn(const KeyColumnPlace& at) override;
    void SetKeyColumnVisible(bool visible) override;
    void SetLogoVisible(bool visible) override;
    void SetCellFont(const QFont& font, int cellWidth, int cellHeight) override;
    void SetColours(QRgb fore, QRgb back) override;
    void ResetStatusLine() override;
    void ShowStatusLine(const std::string& text, QRgb background) override;
    bool SendSwitchRequest(Emulation emulation) override;
    void DropConnection() override;
    bool SwitchesLocally() const override { return conn.ServiceMode(); }

    // ConnectionHost (connection_host.cpp)
    Timer& WaitTimer() override { return Timer3; }
    Timer& WatchdogTimer() override { return Timer7; }
    void SetCommand2Caption(const std::string& caption) override;
    void SetTopBarEnabled(bool on) override;
    void SetSoftKeysConnected(bool connected, int last) override;
    void WriteDecoder(std::string text) override;
    void ShowWelcome() override;
    void NotificationStep(const std::string& text) override;
    void BringToFront() override;
    bool Tracing() const override { return g.debugMode > 0; }
    void Trace(const std::string& line) override { DebugTrace(line); }
    void ShowConfirmDisconnect() override;
    void HideConfirmDisconnect() override;
    void ShowConnectionFailed() override;
    void ShowConnectionDropped() override;

    // KeyboardHost and NotifierHost
    Replay& Playback() override { return replay; }
    TopBar& Bar() override { return topBar; }
    void SetSoftKeyEnabled(int index, bool enabled) override;
    void ShowStatus(const std::string& text) override { notify.ShowStatus(text); }
    StatusLine& Status() override { return statusLine; }
    Timer& BlinkTimer() override { return Timer4; }
    Timer& StatusTimer() override { return Timer8; }

    void BuildControls();
    void OnTimer1();
    // Puts the cells written since the last flush on the image: soon, or now.
    void ScheduleFlush();
    void FlushNow();
    // A layout made before the window manager framed the window is redone with the real frame.
    void SettleFrame();
    void TopBarClick(TopBar::Button b);

    ProgramFiles files_;
    BoardDirectory boards_;
    ImageDc dc_;
    Gdi* dcOverride_ = &dc_;
    FontInstaller fonts_{g};
    QString fontName_ = QStringLiteral("MS Sans Serif");
    float windowFontSize_ = 12;
    int mWidth_ = 8, mHeight_ = 16;
    QRgb backColor_ = 0xFFFF00, foreColor_ = 0;
    bool repaintQueued_ = false;
    bool inRepaint_ = false;
    bool flushQueued_ = false;
    QElapsedTimer lastFlush_;
    QElapsedTimer beepClock_;
    BeepGate beepGate_;
    std::unique_ptr<Form6> form6_;
    std::unique_ptr<Form12> form12_;
    Form13* form13_ = nullptr;
    QPointer<QWidget> form1_;        // the open Form1, if any
    QLabel* scrollMarker_ = nullptr;  // how far back the VT100 view is, while it is
    QPoint screenOrigin_;             // where the screen's image starts in the window
    QSize laidOut_;                   // the client size the last layout gave the window
    bool userSized_ = false;          // the user gave the window its size: the layout keeps it
    bool fitQueued_ = false;
    bool wasMaximised_ = false;       // the state full screen returns to
    QRect normalPlace_;               // the last place the window kept while neither maximised nor full screen
    quint64 placeStamp_ = 0;          // the move or resize that normalPlace_ waits to settle
    void FitToWindow();
    void ShowScrollMarker();
};

}  // namespace zuduze
