// Telling the frame formats apart and reading them into replay frames.
#include "store/frame_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "store/edittf_link.h"
#include "store/tti_file.h"

namespace zuduze {

namespace {

FrameSource Failed(int status, const std::string& message) {
    FrameSource s;
    s.status = status;
    s.message = message;
    return s;
}

FrameSource FromPages(const std::vector<PageCells>& pages) {
    FrameSource s;
    std::string& bytes = s.frames.Buffer();
    bytes.reserve(pages.size() * (1 + 24 * 40 + 64));
    for (const PageCells& p : pages) {
        const size_t at = bytes.size();
        bytes += PrestelPageStream(p);
        s.frames.AddFrame(at, Emulation::Prestel);
    }
    return s;
}

}  // namespace

FrameSource FramesOfBytes(std::string bytes, bool forceVt100, const std::string& name) {
    const bool tti = !IsCapture(bytes) && LooksLikeTti(bytes);
    const bool links = !IsCapture(bytes) && !tti && LooksLikeEdittfLink(bytes);
    if ((tti || links) && forceVt100) return Failed(2, name + ": pagine Prestel, --vt100 non si applica");
    if (tti) {
        const TtiRead r = ReadTti(bytes, kMaxTeletextPages);
        if (!r.ok) return Failed(2, name + ": " + r.message);
        return FromPages(r.pages);
    }
    if (links) {
        const EdittfRead r = ReadEdittfLinks(bytes, kMaxTeletextPages);
        if (!r.ok) return Failed(2, name + ": " + r.message);
        return FromPages(r.pages);
    }
    FrameSource s;
    s.frames = LoadReplayFrames(std::move(bytes), forceVt100);
    return s;
}

FrameSource LoadFrameSource(const std::string& pathOrLink, bool forceVt100) {
    struct stat st {};
    const bool exists = ::stat(pathOrLink.c_str(), &st) == 0;
    if (!exists && LooksLikeEdittfLink(pathOrLink)) {
        return FramesOfBytes(pathOrLink, forceVt100, "collegamento");
    }
    if (exists && S_ISDIR(st.st_mode)) return Failed(1, "impossibile leggere " + pathOrLink + ": e' una cartella");
    const std::string tooLarge = pathOrLink + ": il file supera " + std::to_string(kMaxFrameFileBytes >> 20) +
                                 " MB, il limite delle pagine da rivedere";
    // A regular file says its size; anything else is read up to the limit.
    if (exists && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > kMaxFrameFileBytes)
        return Failed(2, tooLarge);
    const int fd = ::open(pathOrLink.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Failed(1, "impossibile leggere " + pathOrLink + ": " + std::strerror(errno));
    std::string bytes;
    // Never more than one byte past the limit, whatever the file claims to hold.
    const size_t want = kMaxFrameFileBytes + 1;
    bytes.resize(exists && S_ISREG(st.st_mode) && static_cast<size_t>(st.st_size) < want
                     ? static_cast<size_t>(st.st_size) + 1
                     : size_t{1} << 16);
    size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (bytes.size() >= want) break;
            bytes.resize(std::min(want, bytes.size() * 2));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            return Failed(1, "impossibile leggere " + pathOrLink + ": " + std::strerror(err));
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    if (got > kMaxFrameFileBytes) return Failed(2, tooLarge);
    bytes.resize(got);
    return FramesOfBytes(std::move(bytes), forceVt100, pathOrLink);
}

}  // namespace zuduze
