// Appending received blocks to the capture file.
#include "net/recorder.h"

#include <cerrno>
#include <cstring>

#include "store/capture.h"

namespace zuduze {

void Recorder::SetOn(bool on) {
    // Switched on in mid-connection, the rest of it still gets its header.
    if (on != on_) sessionOpen_ = false;
    on_ = on;
    if (!on_) Close();
}

void Recorder::Close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    openPath_.clear();
}

void Recorder::Fail(const std::string& reason) {
    Close();
    on_ = false;
    sessionOpen_ = false;
    if (onFailure) onFailure("Errore nella scrittura della registrazione " + path + ": " + reason);
}

bool Recorder::Write(const std::string& bytes) {
    // Unbuffered: each block is one write, whole on disk before the next one
    // arrives, and a full disk shows at the block that hit it.
    if (bytes.empty()) return true;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() || std::fflush(file_) != 0) {
        Fail(std::strerror(errno));
        return false;
    }
    return true;
}

void Recorder::Append(const std::string& bytes, int16_t emulation) {
    // Kept open between blocks: an open and a close per block would cost the
    // data path more than the write itself.
    if (!file_ || openPath_ != path) {
        Close();
        file_ = std::fopen(path.c_str(), "ab");
        if (!file_) {
            Fail(std::strerror(errno));
            return;
        }
        std::setvbuf(file_, nullptr, _IONBF, 0);
        openPath_ = path;
    }
    if (!sessionOpen_) {
        if (!Write(CaptureHeader(clock ? clock() : LocalMemoTime(), emulation))) return;
        sessionOpen_ = true;
    }
    Write(bytes);
}

}  // namespace zuduze
