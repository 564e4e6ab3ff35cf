// What --replay and --render read: a file told by its content (a capture, a
// .tti file, edit.tf links, else raw bytes) or a link given in place of a
// file, read to a bounded size, as the frames of a replay.
#pragma once

#include <cstddef>
#include <string>

#include "store/capture.h"

namespace zuduze {

// Larger files are refused: a page is about a kilobyte, a long capture a few
// megabytes, and /dev/zero or a sparse file must not fill the memory.
inline constexpr size_t kMaxFrameFileBytes = size_t{64} << 20;
// Pages taken from one .tti file or one file of links.
inline constexpr size_t kMaxTeletextPages = 50000;

struct FrameSource {
    int status = 0;        // 0 read, 1 the file could not be read, 2 bad input
    std::string message;   // one line when status is not 0
    ReplayFrames frames;
};

// The frames of the file at pathOrLink, or of the link itself when no such
// file exists and it reads as one. forceVt100 applies to captures and raw bytes.
FrameSource LoadFrameSource(const std::string& pathOrLink, bool forceVt100);
// The same for bytes already read; name goes in front of a message.
FrameSource FramesOfBytes(std::string bytes, bool forceVt100, const std::string& name);

}  // namespace zuduze
