// Recording what the board sends: while on, every received byte is appended
// to the capture file, each connection behind its own header, with a record
// at each byte where the emulation changed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/timer.h"
#include "store/memo.h"

namespace zuduze {

inline constexpr const char* kRecordingOnStatus = "Registrazione attiva";
inline constexpr const char* kRecordingOffStatus = "Registrazione disattivata";
inline constexpr const char* kRecordingFailedStatus = "Errore: registrazione disattivata";

class Recorder {
public:
    // Received bytes wait at most this long, or until this many are held, before they are written.
    static constexpr int kFlushMs = 200;
    static constexpr size_t kFlushBytes = 64 * 1024;

    Recorder();
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    std::string path;  // the capture file, opened for each batch written
    MemoClock clock = LocalMemoTime;
    // A write failed: recording is off already; the message names the file and the reason.
    std::function<void(const std::string&)> onFailure;
    // The system's reason for the last failure, for the status line.
    std::string failure;

    bool On() const { return on_; }
    // Off writes what is held.
    void SetOn(bool on);
    // Bytes from the board; the first of a connection come behind its header.
    void Received(const std::string& bytes, Emulation emulation) {
        if (on_) Append(bytes, emulation);
    }
    // The board's bytes are in that emulation from `back` bytes before the end
    // of what was received on (all of the session when back is larger).
    void EmulationChanged(Emulation emulation, size_t back);
    // A new connection starts: its bytes go behind a header of their own.
    void EndSession() { sessionOpen_ = false; }
    // Writes what is held now (the flush timer does it by itself; exit must ask).
    void Flush();
    // Bytes received but not yet written.
    size_t Held() const { return held_.size(); }
    Timer& FlushTimer() { return flushTimer_; }

private:
    void Append(const std::string& bytes, Emulation emulation);
    void Fail(const std::string& message);

    bool on_ = false;
    bool sessionOpen_ = false;
    std::string held_;  // the board's bytes, as received
    // Headers and emulation records, each written before held_[offset].
    std::vector<std::pair<size_t, std::string>> records_;
    size_t sessionStart_ = 0;   // where this session's bytes start in held_
    Emulation recorded_ = Emulation::Prestel;  // at the end of what is recorded
    MemoTime headerTime_{};
    Timer flushTimer_;
};

}  // namespace zuduze
