// Recording what the board sends: while on, every received byte is appended,
// as it came, to the capture file, each connection behind its own header.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "store/memo.h"

namespace zuduze {

inline constexpr const char* kRecordingOnStatus = "Registrazione attiva";
inline constexpr const char* kRecordingOffStatus = "Registrazione disattivata";
inline constexpr const char* kRecordingFailedStatus = "Errore: registrazione disattivata";

class Recorder {
public:
    Recorder() = default;
    ~Recorder() { Close(); }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    std::string path;  // the capture file; a changed path is opened at the next block
    MemoClock clock = LocalMemoTime;
    // A write failed: recording is off already; the reason is given.
    std::function<void(const std::string&)> onFailure;

    bool On() const { return on_; }
    void SetOn(bool on);
    // Bytes from the board; the first of a connection write its header first.
    void Received(const std::string& bytes, int16_t emulation) {
        if (on_) Append(bytes, emulation);
    }
    // A new connection starts: its bytes go behind a header of their own.
    void EndSession() { sessionOpen_ = false; }

private:
    void Append(const std::string& bytes, int16_t emulation);
    bool Write(const std::string& bytes);
    void Close();
    void Fail(const std::string& reason);

    bool on_ = false;
    bool sessionOpen_ = false;
    std::FILE* file_ = nullptr;  // open while recording, unbuffered
    std::string openPath_;
};

}  // namespace zuduze
