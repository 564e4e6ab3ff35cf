// What the dialogs need from the main window, so that they do not depend on
// it: the shared record, the connection, the timers they switch, placement
// and the other windows they open.
#pragma once

#include <QString>
#include <cstdint>
#include <string>

#include "core/emulation.h"

class QWidget;

namespace zuduze {

struct BoardDirectory;
struct BoardEntry;
struct Globals;
struct ProgramFiles;
class Connection;
class Timer;

class DialogHost {
public:
    virtual ~DialogHost() = default;

    virtual QWidget* Window() = 0;                  // parent of the dialogs
    virtual Globals& G() = 0;                       // the shared record
    virtual Connection& Conn() = 0;                 // the board connection
    virtual const ProgramFiles& Files() const = 0;  // where .key, .mem and .cfg live
    virtual Timer& KeepAliveTimer() = 0;            // Timer2: the keep-alive while connected
    virtual Timer& AnswerTimer() = 0;               // Timer5: waits for the board's answer
    virtual Timer& StepTimer() = 0;                 // Timer6: the connection step machine

    virtual void CenterOverMain(QWidget* dialog) = 0;     // places a dialog over the main window
    virtual QString WindowFontName() const = 0;           // the terminal face
    virtual float WindowFontSize() const = 0;             // the size the window uses
    virtual void Invalidate() = 0;                        // asks for a repaint
    virtual void SetScreen() = 0;                         // lays the window out for the emulation
    virtual void SwitchEmulation(Emulation emulation) = 0;  // asks the board for the other emulation
    // Writes to the decoder of the current emulation, as the board's text would be.
    virtual void DecoderWrite(int16_t& mode, std::string& text) = 0;
    // Into the debug window; callers test debugMode > 0 first.
    virtual void DebugTrace(const std::string& line) = 0;
    virtual void OpenHelp(int16_t page) = 0;  // the help window at that page
    virtual void OpenFunctionKeys() = 0;      // the function-key editor
    virtual void ExitProgram() = 0;           // shut-down
    // The board directory as read at start, and connecting by one of its entries.
    virtual BoardDirectory& Boards() = 0;
    virtual void ConnectTo(const BoardEntry& entry) = 0;
};

}  // namespace zuduze
