// Appending received blocks to the capture file.
#include "net/recorder.h"

#include "store/capture.h"
#include "store/store_io.h"

namespace zuduze {

void Recorder::SetOn(bool on) {
    // Switched on in mid-connection, the rest of it still gets its header.
    if (on != on_) sessionOpen_ = false;
    on_ = on;
}

void Recorder::Append(const std::string& bytes, int16_t emulation) {
    // One append per block: the file is whole after every block, and a full
    // disk or a vanished folder shows at the block that hit it.
    std::string out;
    if (!sessionOpen_) out = CaptureHeader(clock ? clock() : LocalMemoTime(), emulation);
    const StoreResult r = AppendToFile(path, out.empty() ? bytes : out + bytes, "della registrazione");
    if (!r.ok) {
        on_ = false;
        sessionOpen_ = false;
        if (onFailure) onFailure(r.message);
        return;
    }
    sessionOpen_ = true;
}

}  // namespace zuduze
