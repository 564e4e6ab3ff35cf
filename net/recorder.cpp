// Appending received blocks to the capture file.
#include "net/recorder.h"

#include <cerrno>
#include <cstring>

#include "store/capture.h"

namespace zuduze {

Recorder::Recorder() : flushTimer_(kFlushMs, [this] { Flush(); }) {}

Recorder::~Recorder() {
    Flush();
    Close();
}

void Recorder::SetOn(bool on) {
    // Switched on in mid-connection, the rest of it still gets its header.
    if (on != on_) sessionOpen_ = false;
    if (!on && on_) {
        Flush();
        Close();
    }
    on_ = on;
}

void Recorder::Close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    openPath_.clear();
}

void Recorder::Fail(const std::string& reason) {
    Close();
    held_.clear();
    flushTimer_.SetEnabled(false);
    on_ = false;
    sessionOpen_ = false;
    failure = reason;
    if (onFailure) onFailure("Errore nella scrittura della registrazione " + path + ": " + reason);
}

void Recorder::Append(const std::string& bytes, Emulation emulation) {
    // Held and written in batches: a write for every small block would cost
    // the data path more than decoding the block.
    if (!sessionOpen_) {
        held_ += CaptureHeader(clock ? clock() : LocalMemoTime(), emulation);
        sessionOpen_ = true;
    }
    held_ += bytes;
    if (held_.size() >= kFlushBytes)
        Flush();
    else
        flushTimer_.SetEnabled(true);
}

void Recorder::Flush() {
    flushTimer_.SetEnabled(false);
    if (held_.empty()) return;
    if (!file_ || openPath_ != path) {
        Close();
        file_ = std::fopen(path.c_str(), "ab");
        if (!file_) {
            Fail(std::strerror(errno));
            return;
        }
        openPath_ = path;
    }
    // Whole on disk before the next batch; a full disk shows at the batch that hit it.
    if (std::fwrite(held_.data(), 1, held_.size(), file_) != held_.size() || std::fflush(file_) != 0) {
        Fail(std::strerror(errno));
        return;
    }
    held_.clear();
}

}  // namespace zuduze
