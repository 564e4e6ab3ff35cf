// Capture session headers, parsing a capture file back, and frame cutting.
#include "store/capture.h"

#include <cstdio>
#include <string_view>

namespace zuduze {

namespace {

constexpr std::string_view kMagic{kCaptureMagic, sizeof kCaptureMagic - 1};

// The line starting at pos without its LF; pos moves past the LF (or to the end).
std::string TakeLine(const std::string& s, size_t& pos, size_t end) {
    const size_t lf = s.find('\n', pos);
    const size_t stop = lf == std::string::npos || lf >= end ? end : lf;
    std::string line = s.substr(pos, stop - pos);
    pos = stop < end ? stop + 1 : end;
    return line;
}

}  // namespace

std::string CaptureHeader(const MemoTime& t, Emulation emulation) {
    char when[64];
    std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d:%02d\n", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return std::string(kMagic) + when + std::string(Traits(emulation).captureName) + "\n";
}

bool IsCapture(const std::string& file) { return std::string_view(file).starts_with(kMagic); }

std::vector<CaptureSession> ParseCapture(const std::string& file) {
    std::vector<CaptureSession> sessions;
    size_t at = file.find(kMagic);
    while (at != std::string::npos) {
        const size_t next = file.find(kMagic, at + kMagic.size());
        const size_t end = next == std::string::npos ? file.size() : next;
        size_t pos = at + kMagic.size();
        CaptureSession s;
        s.when = TakeLine(file, pos, end);
        s.emulation = EmulationNamed(TakeLine(file, pos, end));
        s.bytes = file.substr(pos, end - pos);
        sessions.push_back(std::move(s));
        at = next;
    }
    return sessions;
}

std::vector<std::string> SplitFrames(const std::string& bytes, Emulation emulation) {
    const std::string_view clear = Traits(emulation).clear;
    std::vector<std::string> frames;
    size_t start = 0;
    size_t at = bytes.find(clear);
    if (at != 0 && !bytes.empty()) {
        // Text before the first clear (a greeting, a continued page) still shows.
        frames.push_back(bytes.substr(0, at == std::string::npos ? bytes.size() : at));
        if (at == std::string::npos) return frames;
    }
    start = at;
    while (start != std::string::npos && start < bytes.size()) {
        const size_t next = bytes.find(clear, start + clear.size());
        frames.push_back(bytes.substr(start, next == std::string::npos ? std::string::npos : next - start));
        start = next;
    }
    return frames;
}

ReplayFrames LoadReplayFrames(const std::string& file, bool forceVt100) {
    ReplayFrames out;
    if (!IsCapture(file)) {
        out.emulation = forceVt100 ? Emulation::Vt100 : Emulation::Prestel;
        out.frames = SplitFrames(file, out.emulation);
        return out;
    }
    const std::vector<CaptureSession> sessions = ParseCapture(file);
    out.emulation = forceVt100 ? Emulation::Vt100 : sessions.front().emulation;
    // A session never continues the page of the one before it.
    for (const CaptureSession& s : sessions)
        for (std::string& f : SplitFrames(s.bytes, out.emulation)) out.frames.push_back(std::move(f));
    return out;
}

std::string FrameStream(const std::string& frame, Emulation emulation) {
    // Cursor off and a clear first, so a frame looks the same wherever it is stepped to from.
    return std::string(Traits(emulation).freshPage) + frame;
}

}  // namespace zuduze
