// Drivers for the frame formats: .tti files and edit.tf links read, written
// and read back; capture files read (any bytes) and written by the recorder
// from a script of blocks, emulation changes and flushes, then read back.
#include <QCoreApplication>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unistd.h>

#include "fuzz/drivers.h"
#include "net/recorder.h"
#include "store/capture.h"
#include "store/edittf_link.h"
#include "store/frame_source.h"
#include "store/tti_file.h"

namespace zuduze::fuzz {

namespace {

std::string Bytes(const uint8_t* data, size_t size) { return {reinterpret_cast<const char*>(data), size}; }

bool OneLine(const std::string& message) { return !message.empty() && message.find('\n') == std::string::npos; }

bool Cells7Bit(const PageCells& page) {
    for (const PageRow& row : page.rows)
        for (const uint8_t c : row)
            if (c >= 0x80) return false;
    return true;
}

// Frames cover the buffer exactly, in order, each in one of the two emulations.
std::string CheckFrames(const ReplayFrames& r, bool forced) {
    std::string joined;
    for (size_t i = 0; i < r.Count(); ++i) {
        if (r.Text(i).empty()) return "an empty frame";
        const Emulation e = r.EmulationOf(i);
        if (e != Emulation::Prestel && e != Emulation::Vt100) return "emulation out of range";
        if (forced && e != Emulation::Vt100) return "--vt100 not applied";
        joined += r.Text(i);
    }
    if (joined != r.Bytes()) return "frames do not cover the bytes";
    return {};
}

const std::string& CapturePath() {
    static const std::string& path = *new std::string([] {
        std::error_code ec;
        namespace fs = std::filesystem;
        const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path(ec);
        return (base / ("zuduze-fuzz-capture-" + std::to_string(getpid()) + ".cap")).string();
    }());
    return path;
}

std::string ReadBack(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The rules every page-file reader keeps: a failure is one line and gives no
// pages; a success gives 1 to limit pages of 7-bit cells. "" when kept.
template <typename Read>
std::string ReadRules(const Read& r, size_t limit) {
    if (!r.ok) {
        if (!OneLine(r.message)) return "a failure without a one-line message";
        return r.pages.empty() ? std::string() : "pages beside a failure";
    }
    if (r.pages.empty() || r.pages.size() > limit) return "page count out of bounds";
    for (const PageCells& page : r.pages)
        if (!Cells7Bit(page)) return "a cell above 7 bits";
    return {};
}

}  // namespace

std::string RunTtiFile(const uint8_t* data, size_t size) {
    const std::string file = Bytes(data, size);
    const TtiRead r = ReadTti(file, 8);
    if (const std::string broken = ReadRules(r, 8); !broken.empty() || !r.ok) return broken;
    for (const PageCells& page : r.pages) {
        const TtiRead back = ReadTti(WriteTti(page, "fuzz"), 1);
        if (!back.ok || back.pages.size() != 1 || back.pages[0] != page) return "a written page reads back changed";
    }
    if (LooksLikeTti(file)) {
        const FrameSource s = FramesOfBytes(file, false, "f");
        if (s.status != 0 || s.frames.Count() != r.pages.size()) return "the reader and the frame source disagree";
    }
    return {};
}

std::string RunEdittfLinks(const uint8_t* data, size_t size) {
    const std::string text = Bytes(data, size);
    const EdittfRead r = ReadEdittfLinks(text, 8);
    if (const std::string broken = ReadRules(r, 8); !broken.empty() || !r.ok) return broken;
    for (const PageCells& page : r.pages) {
        const std::string link = EdittfLink(page);
        if (!LooksLikeEdittfLink(link)) return "a written link is not taken for one";
        const EdittfRead back = ReadEdittfLinks(link, 1);
        if (!back.ok || back.pages.size() != 1 || back.pages[0] != page) return "a written link reads back changed";
    }
    return {};
}

std::string RunCaptureFile(const uint8_t* data, size_t size) {
    if (size < 1) return {};
    if ((data[0] & 1) == 0) {
        // Any bytes, read as a capture or a plain file.
        const std::string file = Bytes(data + 1, size - 1);
        const bool forced = (data[0] & 2) != 0;
        const ReplayFrames r = LoadReplayFrames(file, forced);
        if (std::string e = CheckFrames(r, forced); !e.empty()) return e;
        if (IsCapture(file)) {
            std::string joined;
            for (const CaptureSession& s : ParseCapture(file)) {
                size_t last = 0;
                for (const auto& [offset, emu] : s.changes) {
                    if (offset < last || offset > s.bytes.size()) return "change offsets out of order";
                    if (emu != Emulation::Prestel && emu != Emulation::Vt100) return "change emulation out of range";
                    last = offset;
                }
                joined += s.bytes;
            }
            if (joined != r.Bytes()) return "sessions and frames hold different bytes";
        }
        return {};
    }
    // A script for the recorder: what it writes must read back as what it was given.
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = {name, nullptr};
        static auto* app = new QCoreApplication(argc, argv);
        (void)app;
    }
    std::remove(CapturePath().c_str());
    Recorder rec;
    rec.path = CapturePath();
    rec.clock = [] { return MemoTime{2026, 1, 1, 0, 0, 0}; };
    rec.SetOn(true);
    struct Expected {
        std::string bytes;
        Emulation emulation = Emulation::Prestel;  // in effect at the session's end
    };
    std::vector<Expected> sessions;
    bool open = false;
    for (size_t i = 1; i + 1 < size;) {
        const uint8_t op = data[i++];
        const uint8_t arg = data[i++];
        switch (op % 4) {
            case 0: {  // a block of arg bytes
                const size_t n = std::min<size_t>(arg, size - i);
                const std::string block = Bytes(data + i, n);
                i += n;
                if (n == 0) break;
                const Emulation emu = EmulationFromStored(op >> 7);
                if (!open) sessions.push_back({{}, emu});
                open = true;
                rec.Received(block, emu);
                sessions.back().bytes += block;
                break;
            }
            case 1: {  // an emulation change arg bytes back
                const Emulation emu = EmulationFromStored(op >> 7);
                rec.EmulationChanged(emu, (op & 0x40) ? std::string::npos : arg);
                if (open) sessions.back().emulation = emu;
                break;
            }
            case 2:
                rec.EndSession();
                open = false;
                break;
            default:
                rec.Flush();
                break;
        }
    }
    rec.Flush();
    const std::string file = ReadBack(CapturePath());
    std::remove(CapturePath().c_str());
    const std::vector<CaptureSession> back = ParseCapture(file);
    if (back.size() != sessions.size()) return "session count changed";
    for (size_t s = 0; s < back.size(); ++s) {
        if (back[s].bytes != sessions[s].bytes) return "a session's bytes changed";
        const Emulation last = back[s].changes.empty() ? back[s].emulation : back[s].changes.back().second;
        if (last != sessions[s].emulation) return "the emulation at a session's end is not the last one set";
        size_t prev = 0;
        for (const auto& [offset, emu] : back[s].changes) {
            if (offset < prev || offset > back[s].bytes.size()) return "change offsets out of order";
            prev = offset;
        }
    }
    if (std::string e = CheckFrames(LoadReplayFrames(file, false), false); !e.empty()) return e;
    return {};
}

}  // namespace zuduze::fuzz
