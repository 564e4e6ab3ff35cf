// Capture files: what the board sent, session after session, each behind a
// short header (magic line, local date and time, emulation), and cutting a
// byte stream into the frames a replay steps through.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/memo.h"

namespace zuduze {

// The first line of every session header; SUB in front keeps it out of ordinary page text.
inline constexpr const char kCaptureMagic[] = "\x1A" "ZUDUZE-CAPTURE 1\n";

// Header of one session: magic line, "YYYY-MM-DD HH:MM:SS" line, "prestel" or "vt100" line.
std::string CaptureHeader(const MemoTime& t, Emulation emulation);

struct CaptureSession {
    std::string when;      // the header's date and time line, as written
    Emulation emulation = Emulation::Prestel;
    std::string bytes;     // exactly what the board sent
};

// True when the bytes start with a session header.
bool IsCapture(const std::string& file);
// The sessions of a capture file, in order. A damaged header line is read as
// far as it goes (an unknown emulation is Prestel); nothing is dropped.
std::vector<CaptureSession> ParseCapture(const std::string& file);

// The frames of a stream: each starts at a page clear (FF in Prestel,
// ESC [2J in VT100); bytes before the first clear are a frame of their own.
std::vector<std::string> SplitFrames(const std::string& bytes, Emulation emulation);

// What a replay shows: a capture's sessions (emulation from the first header)
// or a plain byte file (Prestel); forceVt100 overrides the emulation.
struct ReplayFrames {
    Emulation emulation = Emulation::Prestel;
    std::vector<std::string> frames;
};
ReplayFrames LoadReplayFrames(const std::string& file, bool forceVt100);

// The bytes that draw one frame on a fresh page, whatever the page held before.
std::string FrameStream(const std::string& frame, Emulation emulation);

}  // namespace zuduze
