// Appending received blocks to the capture file.
#include "net/recorder.h"

#include <algorithm>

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
    records_.clear();
    flushTimer_.SetEnabled(false);
    on_ = false;
    sessionOpen_ = false;
    failure = message;
    if (onFailure) onFailure(message);
}

void Recorder::Append(const std::string& bytes, Emulation emulation) {
    // Held and written in batches: a write for every small block would cost
    // the data path more than decoding the block.
    if (!sessionOpen_) {
        headerTime_ = clock ? clock() : LocalMemoTime();
        records_.emplace_back(held_.size(), CaptureHeader(headerTime_, emulation));
        sessionStart_ = held_.size();
        recorded_ = emulation;
        sessionOpen_ = true;
    }
    held_ += bytes;
    if (held_.size() >= kFlushBytes)
        Flush();
    else
        flushTimer_.SetEnabled(true);
}

void Recorder::EmulationChanged(Emulation emulation, size_t back) {
    if (!on_ || !sessionOpen_ || emulation == recorded_) return;
    recorded_ = emulation;
    // A byte already written cannot take a record before it: the record then
    // goes at the first byte still held.
    size_t at = back < held_.size() ? held_.size() - back : 0;
    at = std::max(at, sessionStart_);
    if (!records_.empty()) at = std::max(at, records_.back().first);
    if (at == sessionStart_ && !records_.empty() && records_.back().first == at &&
        records_.back().second.starts_with(kCaptureMagic)) {
        // Nothing of the session came before: its header says it.
        records_.back().second = CaptureHeader(headerTime_, emulation);
        return;
    }
    records_.emplace_back(at, CaptureEmulationRecord(emulation));
}

void Recorder::Flush() {
    flushTimer_.SetEnabled(false);
    if (held_.empty() && records_.empty()) return;
    std::string out;
    out.reserve(held_.size() + held_.size() / 64 + 64);
    size_t pos = 0;
    for (const auto& [offset, record] : records_) {
        AppendCaptureBytes(out, std::string_view(held_).substr(pos, offset - pos));
        out += record;
        pos = offset;
    }
    AppendCaptureBytes(out, std::string_view(held_).substr(pos));
    // Opened for each batch under the store's rules: a pipe or a device in the
    // file's place is refused at once instead of blocking the window in open().
    const StoreResult r = AppendToFile(path, out, "della registrazione");
    if (!r.ok) {
        Fail(r.message);
        return;
    }
    held_.clear();
    records_.clear();
    sessionStart_ = 0;
}

}  // namespace zuduze
