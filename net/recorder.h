// Recording what the board sends: while on, every received byte is appended,
// as it came, to the capture file, each connection behind its own header.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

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

    bool On() const { return on_; }
    // Off writes what is held.
    void SetOn(bool on);
    // Bytes from the board; the first of a connection come behind its header.
    void Received(const std::string& bytes, Emulation emulation) {
        if (on_) Append(bytes, emulation);
    }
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
    std::string held_;
    Timer flushTimer_;
};

}  // namespace zuduze
