// Shared pieces of the store tests: a temporary program directory and raw file access.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QTemporaryDir>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace zuduze::test {

class StoreDir : public ::testing::Test {
protected:
    QTemporaryDir tmp;

    std::string Path(const std::string& name) const { return tmp.path().toStdString() + "/" + name; }

    static void Write(const std::string& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    static bool Exists(const std::string& path) { return std::filesystem::exists(path); }

    // A path no one can create: its parent is a regular file.
    std::string UnwritablePath(const std::string& name) {
        const std::string blocker = Path("not_a_dir");
        Write(blocker, "x");
        return blocker + "/" + name;
    }
};

// A full disk without a mount: while it lives, no file of this process grows
// beyond bytes (a write past it fails with EFBIG, the signal is ignored).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit r = old_;
        r.rlim_cur = bytes;
        ok_ = ::setrlimit(RLIMIT_FSIZE, &r) == 0;
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldSignal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool Ok() const { return ok_; }

private:
    rlimit old_{};
    void (*oldSignal_)(int) = SIG_DFL;
    bool ok_ = false;
};

}  // namespace zuduze::test
