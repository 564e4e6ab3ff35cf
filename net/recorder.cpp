// Appending received blocks to the capture file.
#include "net/recorder.h"

#include "store/capture.h"
#include "store/store_io.h"

namespace zuduze {

Recorder::Recorder() : flushTimer_(kFlushMs, [this] { Flush(); }) {}

Recorder::~Recorder() { Flush(); }

void Recorder::SetOn(bool on) {
    // Switched on in mid-connection, the rest of it still gets its header.
    if (on != on_) sessionOpen_ = false;
    if (!on && on_) Flush();
    on_ = on;
}

void Recorder::Fail(const std::string& message) {
    held_.clear();
    flushTimer_.SetEnabled(false);
    on_ = false;
    sessionOpen_ = false;
    if (onFailure) onFailure(message);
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
    // Opened for each batch under the store's rules: a pipe or a device in the
    // file's place is refused at once instead of blocking the window in open().
    const StoreResult r = AppendToFile(path, held_, "della registrazione");
    if (!r.ok) {
        Fail(r.message);
        return;
    }
    held_.clear();
}

}  // namespace zuduze
