// Type-checked reading, whole-file replacement and appending, with the failure as a message.
#include "store/store_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zuduze {

namespace {

std::string WriteFailure(const std::string& what, const std::string& path, const std::string& reason) {
    return "Impossibile scrivere il file " + what + " " + path + ": " + reason;
}

std::string ReadFailure(const std::string& what, const std::string& path, const std::string& reason) {
    return "Impossibile leggere il file " + what + " " + path + ": " + reason;
}

std::string KindText(mode_t mode) {
    if (S_ISDIR(mode)) return "e' una cartella, non un file regolare";
    if (S_ISFIFO(mode)) return "e' una pipe (FIFO), non un file regolare";
    if (S_ISSOCK(mode)) return "e' un socket, non un file regolare";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "e' un dispositivo, non un file regolare";
    return "non e' un file regolare";
}

// Closes on every path out.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// The type is checked before the open, so a device is never opened at all; a
// pipe swapped in after the check does not block the open (O_NONBLOCK) and
// fstat on the open descriptor refuses it.
bool OpenRegular(const std::string& path, int flags, Fd& f, std::string& reason) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        reason = KindText(st.st_mode);
        return false;
    }
    // A new data file is the user's alone; an existing one keeps its mode.
    f.fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600);
    if (f.fd < 0) {
        reason = errno == ENXIO ? KindText(S_IFIFO) : std::strerror(errno);
        return false;
    }
    if (::fstat(f.fd, &st) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        reason = KindText(st.st_mode);
        return false;
    }
    // Regular files never block; later reads and writes go the ordinary way.
    ::fcntl(f.fd, F_SETFL, ::fcntl(f.fd, F_GETFL) & ~O_NONBLOCK);
    return true;
}

}  // namespace

StoreFileType TypeOfStoreFile(const std::string& path, std::string* reason) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return StoreFileType::Missing;
        if (reason) *reason = std::strerror(errno);
        // A file inside a file cannot exist, nor be created: the write says so.
        return errno == ENOTDIR ? StoreFileType::Missing : StoreFileType::Unknown;
    }
    if (S_ISREG(st.st_mode)) return StoreFileType::Regular;
    if (reason) *reason = KindText(st.st_mode);
    return StoreFileType::NotRegular;
}

StoreRead ReadStoreFile(const std::string& path, std::size_t limit, const std::string& what) {
    StoreRead r;
    std::string reason;
    const StoreFileType type = TypeOfStoreFile(path, &reason);
    if (type == StoreFileType::Missing) {
        r.missing = true;
        return r;
    }
    Fd f;
    if (type == StoreFileType::Unknown || !OpenRegular(path, O_RDONLY, f, reason)) {
        r.result = {false, ReadFailure(what, path, reason)};
        return r;
    }
    struct stat st {};
    ::fstat(f.fd, &st);
    r.size = static_cast<std::uintmax_t>(st.st_size);
    r.bytes.resize(static_cast<std::size_t>(std::min<std::uintmax_t>(r.size, limit)));
    std::size_t got = 0;
    while (got < r.bytes.size()) {
        const ssize_t n = ::read(f.fd, r.bytes.data() + got, r.bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            r.result = {false, ReadFailure(what, path, std::strerror(errno))};
            r.bytes.clear();
            return r;
        }
        if (n == 0) break;  // shrunk meanwhile
        got += static_cast<std::size_t>(n);
    }
    r.bytes.resize(got);
    return r;
}

StoreResult ReplaceFileContent(const std::string& path, const std::string& bytes, const std::string& what,
                               NewFileMode mode) {
    // Renaming over a pipe or a device would destroy it, and the direct-write
    // fallback would block on a pipe: only a regular file or none is replaced.
    std::string reason;
    const StoreFileType type = TypeOfStoreFile(path, &reason);
    if (type == StoreFileType::NotRegular || type == StoreFileType::Unknown)
        return {false, WriteFailure(what, path, reason)};

    QSaveFile file(QFile::decodeName(QByteArray::fromStdString(path)));
    // A writable file in a read-only directory is still written, only not atomically.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return {false, WriteFailure(what, path, file.errorString().toStdString())};
    // The temporary file of a new one would get the umask's mode (often readable by all).
    if (type == StoreFileType::Missing && mode == NewFileMode::UserOnly)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const qint64 n = file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    // commit() can report success after the buffered bytes failed to reach the
    // disk (a full one): the flush is checked here, and a failure keeps the old file.
    if (n != static_cast<qint64>(bytes.size()) || !file.flush() || file.error() != QFileDevice::NoError) {
        const std::string why = file.errorString().toStdString();
        file.cancelWriting();
        return {false, WriteFailure(what, path, why)};
    }
    if (!file.commit()) return {false, WriteFailure(what, path, file.errorString().toStdString())};
    return {};
}

StoreResult AppendToFile(const std::string& path, const std::string& bytes, const std::string& what) {
    Fd f;
    std::string reason;
    const bool created = TypeOfStoreFile(path) == StoreFileType::Missing;
    if (!OpenRegular(path, O_WRONLY | O_APPEND | O_CREAT, f, reason)) return {false, WriteFailure(what, path, reason)};
    struct stat st {};
    const off_t start = ::fstat(f.fd, &st) == 0 ? st.st_size : -1;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(f.fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            // Half a record would spoil the file for its reader: back to what it was.
            if (created && start == 0)
                ::unlink(path.c_str());
            else if (done > 0 && start >= 0)
                (void)::ftruncate(f.fd, start);
            return {false, WriteFailure(what, path, std::strerror(err))};
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(f.fd) != 0) {
        f.fd = -1;
        return {false, WriteFailure(what, path, std::strerror(errno))};
    }
    f.fd = -1;
    return {};
}

}  // namespace zuduze
