// Capture session headers and records, parsing a capture file back, and
// frame cutting.
#include "store/capture.h"

#include <algorithm>
#include <cstdio>

namespace zuduze {

namespace {

constexpr std::string_view kMagic{kCaptureMagic, sizeof kCaptureMagic - 1};
constexpr std::string_view kSub{kCaptureSub, sizeof kCaptureSub - 1};
constexpr std::string_view kEmulationRecord = "\x1A" "ZUDUZE-EMULATION ";

// A header line: up to its LF, never past a SUB (the next record) or the end.
std::string_view TakeLine(std::string_view s, size_t& pos) {
    size_t stop = pos;
    while (stop < s.size() && s[stop] != '\n' && s[stop] != '\x1A') ++stop;
    const std::string_view line = s.substr(pos, stop - pos);
    pos = stop < s.size() && s[stop] == '\n' ? stop + 1 : stop;
    return line;
}

struct SessionMark {
    std::string_view when;
    Emulation emulation = Emulation::Prestel;
    size_t start = 0;  // in the decoded bytes
    std::vector<std::pair<size_t, Emulation>> changes;  // offsets from start
};

// The board's bytes of every session into out, the records taken out.
std::vector<SessionMark> DecodeCapture(std::string_view file, std::string& out) {
    std::vector<SessionMark> sessions;
    size_t pos = 0;
    while (pos < file.size()) {
        const size_t sub = file.find('\x1A', pos);
        if (sub == std::string_view::npos) {
            out.append(file.substr(pos));
            break;
        }
        out.append(file.substr(pos, sub - pos));
        pos = sub;
        const std::string_view rest = file.substr(pos);
        if (rest.starts_with(kMagic)) {
            pos += kMagic.size();
            SessionMark s;
            s.when = TakeLine(file, pos);
            s.emulation = EmulationNamed(TakeLine(file, pos));
            s.start = out.size();
            sessions.push_back(std::move(s));
            continue;
        }
        if (rest.starts_with(kSub)) {
            out += '\x1A';
            pos += kSub.size();
            continue;
        }
        const size_t lf = rest.find('\n');
        if (rest.starts_with(kEmulationRecord) && lf != std::string_view::npos && !sessions.empty()) {
            SessionMark& s = sessions.back();
            s.changes.emplace_back(out.size() - s.start,
                                   EmulationNamed(rest.substr(kEmulationRecord.size(), lf - kEmulationRecord.size())));
            pos += lf + 1;
            continue;
        }
        // A SUB that starts no record of ours (an older capture's page text) is the board's.
        out += '\x1A';
        ++pos;
    }
    return sessions;
}

}  // namespace

std::string CaptureHeader(const MemoTime& t, Emulation emulation) {
    char when[64];
    std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d:%02d\n", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return std::string(kMagic) + when + std::string(Traits(emulation).captureName) + "\n";
}

std::string CaptureEmulationRecord(Emulation emulation) {
    return std::string(kEmulationRecord) + std::string(Traits(emulation).captureName) + "\n";
}

void AppendCaptureBytes(std::string& out, std::string_view board) {
    for (size_t pos = 0;;) {
        const size_t sub = board.find('\x1A', pos);
        out.append(board.substr(pos, sub == std::string_view::npos ? std::string_view::npos : sub - pos));
        if (sub == std::string_view::npos) return;
        out.append(kSub);
        pos = sub + 1;
    }
}

bool IsCapture(std::string_view file) { return file.starts_with(kMagic); }

std::vector<CaptureSession> ParseCapture(std::string_view file) {
    std::vector<CaptureSession> sessions;
    if (file.find(kMagic) == std::string_view::npos) return sessions;
    // Whatever precedes the first header belongs to no session.
    file.remove_prefix(file.find(kMagic));
    std::string bytes;
    const std::vector<SessionMark> marks = DecodeCapture(file, bytes);
    for (size_t i = 0; i < marks.size(); ++i) {
        const size_t end = i + 1 < marks.size() ? marks[i + 1].start : bytes.size();
        CaptureSession s;
        s.when = std::string(marks[i].when);
        s.emulation = marks[i].emulation;
        s.bytes = bytes.substr(marks[i].start, end - marks[i].start);
        s.changes = marks[i].changes;
        sessions.push_back(std::move(s));
    }
    return sessions;
}

std::vector<std::string> SplitFrames(const std::string& bytes, Emulation emulation) {
    ReplayFrames r;
    r.Buffer() = bytes;
    r.CutFrames(0, bytes.size(), emulation);
    std::vector<std::string> frames;
    for (size_t i = 0; i < r.Count(); ++i) frames.emplace_back(r.Text(i));
    return frames;
}

std::string_view ReplayFrames::Text(size_t i) const {
    if (i >= starts_.size()) return {};
    const size_t end = i + 1 < starts_.size() ? starts_[i + 1] : bytes_.size();
    return std::string_view(bytes_).substr(starts_[i], end - starts_[i]);
}

Emulation ReplayFrames::EmulationOf(size_t i) const {
    const auto after = std::upper_bound(emulations_.begin(), emulations_.end(), i,
                                        [](size_t f, const std::pair<size_t, Emulation>& e) { return f < e.first; });
    return after == emulations_.begin() ? emulation : std::prev(after)->second;
}

void ReplayFrames::Mark(size_t at, Emulation emu) {
    if (starts_.empty()) emulation = emu;
    if (emulations_.empty() || emulations_.back().second != emu) emulations_.emplace_back(starts_.size(), emu);
    starts_.push_back(static_cast<uint32_t>(at));
}

void ReplayFrames::AddFrame(size_t from, Emulation emu) {
    if (from < bytes_.size()) Mark(from, emu);
}

void ReplayFrames::CutFrames(size_t from, size_t to, Emulation emu, bool withFirstClear) {
    const std::string_view clear = Traits(emu).clear;
    to = std::min(to, bytes_.size());
    if (from >= to) return;
    Mark(from, emu);
    const std::string_view range = std::string_view(bytes_).substr(0, to);
    size_t at = range.find(clear, from + 1);
    if (withFirstClear && !range.substr(from).starts_with(clear) && at != std::string_view::npos)
        at = range.find(clear, at + clear.size());
    for (; at != std::string_view::npos; at = range.find(clear, at + clear.size())) Mark(at, emu);
}

ReplayFrames LoadReplayFrames(std::string file, bool forceVt100) {
    ReplayFrames out;
    if (!IsCapture(file)) {
        out.Buffer() = std::move(file);
        out.CutFrames(0, out.Bytes().size(), forceVt100 ? Emulation::Vt100 : Emulation::Prestel);
        return out;
    }
    std::string& bytes = out.Buffer();
    std::vector<SessionMark> marks = DecodeCapture(file, bytes);
    file = std::string();  // the decoded copy is all that is kept
    // Each session and each emulation change starts a frame: a session never
    // continues the page of the one before it, nor an emulation the other's.
    struct Segment {
        size_t start;
        Emulation emulation;
        bool change;
    };
    std::vector<Segment> segments;
    for (const SessionMark& s : marks) {
        segments.push_back({s.start, s.emulation, false});
        for (const auto& [offset, emu] : s.changes) segments.push_back({s.start + offset, emu, offset > 0});
    }
    for (size_t i = 0; i < segments.size(); ++i) {
        const size_t end = i + 1 < segments.size() ? segments[i + 1].start : bytes.size();
        // What leads up to the new emulation's first clear (the DC4 before it) is part of that page.
        out.CutFrames(segments[i].start, end, forceVt100 ? Emulation::Vt100 : segments[i].emulation, segments[i].change);
    }
    if (out.Count() == 0 && !marks.empty()) out.emulation = forceVt100 ? Emulation::Vt100 : marks.front().emulation;
    return out;
}

std::string FrameStream(std::string_view frame, Emulation emulation) {
    // Cursor off and a clear first, so a frame looks the same wherever it is stepped to from.
    return std::string(Traits(emulation).freshPage) + std::string(frame);
}

}  // namespace zuduze
