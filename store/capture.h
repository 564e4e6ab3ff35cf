// Capture files: what the board sent, session after session, each behind a
// short header (magic line, local date and time, emulation), with a record
// wherever the emulation changed; and cutting a byte stream into the frames a
// replay steps through, kept as offsets into one buffer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/emulation.h"
#include "store/memo.h"

namespace zuduze {

// The first line of every session header; SUB in front keeps it out of ordinary page text.
inline constexpr const char kCaptureMagic[] = "\x1A" "ZUDUZE-CAPTURE 1\n";
// Every record of ours starts so; a SUB from the board is written as kCaptureSub.
inline constexpr const char kCaptureRecordStart[] = "\x1A" "ZUDUZE-";
inline constexpr const char kCaptureSub[] = "\x1A" "ZUDUZE-SUB\n";

// Header of one session: magic line, "YYYY-MM-DD HH:MM:SS" line, "prestel" or "vt100" line.
std::string CaptureHeader(const MemoTime& t, Emulation emulation);
// The record that says the board's bytes from here on are in that emulation.
std::string CaptureEmulationRecord(Emulation emulation);
// Board bytes as they go into the file: each SUB becomes kCaptureSub, so no
// page can hold something a reader takes for a record.
void AppendCaptureBytes(std::string& out, std::string_view board);

struct CaptureSession {
    std::string when;      // the header's date and time line, as written
    Emulation emulation = Emulation::Prestel;  // at the start of the session
    std::string bytes;     // exactly what the board sent
    // (offset in bytes, emulation from there on), in order
    std::vector<std::pair<size_t, Emulation>> changes;
};

// True when the bytes start with a session header.
bool IsCapture(std::string_view file);
// The sessions of a capture file, in order. A damaged header line is read as
// far as it goes (an unknown emulation is Prestel); nothing is dropped.
std::vector<CaptureSession> ParseCapture(std::string_view file);

// The frames of a stream: each starts at a page clear (FF in Prestel,
// ESC [2J in VT100); bytes before the first clear are a frame of their own.
std::vector<std::string> SplitFrames(const std::string& bytes, Emulation emulation);

// What a replay shows: every frame's bytes one after the other in one
// buffer, each frame an offset into it, and where the emulation changes.
class ReplayFrames {
public:
    Emulation emulation = Emulation::Prestel;  // of the first frame

    size_t Count() const { return starts_.size(); }
    std::string_view Text(size_t i) const;
    Emulation EmulationOf(size_t i) const;
    const std::string& Bytes() const { return bytes_; }

    // Building: bytes are appended, then cut into frames from `from` on.
    std::string& Buffer() { return bytes_; }
    // Frames of bytes_[from, to) in that emulation: one at from, one at each
    // clear after it (but the first, when withFirstClear: it belongs to from's).
    void CutFrames(size_t from, size_t to, Emulation emu, bool withFirstClear = false);
    // A frame of its own holding bytes_[from, end).
    void AddFrame(size_t from, Emulation emu);

private:
    void Mark(size_t at, Emulation emu);
    std::string bytes_;
    std::vector<uint32_t> starts_;  // a file is at most a few tens of MB
    std::vector<std::pair<size_t, Emulation>> emulations_;  // (first frame, emulation)
};

// A capture's sessions (each emulation change starts a frame in the new
// emulation) or a plain byte file (Prestel); forceVt100 makes every frame VT100.
ReplayFrames LoadReplayFrames(std::string file, bool forceVt100);

// The bytes that draw one frame on a fresh page, whatever the page held before.
std::string FrameStream(std::string_view frame, Emulation emulation);

}  // namespace zuduze
