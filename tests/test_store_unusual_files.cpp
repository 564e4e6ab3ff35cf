// Data files that are not plain readable files (a pipe, a directory, no read
// access): every store step returns at once and leaves the path as it was.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QMessageBox>
#include <chrono>
#include <fstream>
#include <iterator>
#include <ostream>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "core/state.h"
#include "store/boards.h"
#include "store/config.h"
#include "store/function_keys.h"
#include "store/memo.h"
#include "tests/test_store_util.h"
#include "tests/tty_fixture.h"

namespace zuduze {
namespace {

enum class Kind { Fifo, Directory, Unreadable, WriteOnly };
enum class Step { Start, Capture, Exit };

const char* Name(Kind k) {
    switch (k) {
        case Kind::Fifo: return "FIFO";
        case Kind::Directory: return "directory";
        case Kind::Unreadable: return "unreadable (000)";
        case Kind::WriteOnly: return "write-only (200)";
    }
    return "";
}

// What stands at a path: type, permission bits and, for a regular file, its bytes.
struct Snapshot {
    mode_t mode = 0;
    std::string bytes;
    bool operator==(const Snapshot&) const = default;
};

void PrintTo(const Snapshot& s, std::ostream* os) {
    *os << "mode 0" << std::oct << s.mode << std::dec << ", " << s.bytes.size() << " bytes";
}

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Snapshot Take(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    if (!S_ISREG(st.st_mode)) return {st.st_mode, {}};
    // The owner may lend itself read access for a look at the bytes.
    const bool lend = ::access(path.c_str(), R_OK) != 0 && ::chmod(path.c_str(), st.st_mode | S_IRUSR) == 0;
    Snapshot s{st.st_mode, Bytes(path)};
    if (lend) ::chmod(path.c_str(), st.st_mode & 07777);
    return s;
}

// Runs fn on its own thread; false when it has not returned within a few
// seconds. A step stuck on a pipe is then released by opening the pipe's
// other end, so the test ends instead of hanging.
bool ReturnsPromptly(const std::function<void()>& fn, const std::string& path) {
    std::packaged_task<void()> task(fn);
    std::future<void> done = task.get_future();
    std::thread t(std::move(task));
    const bool prompt = done.wait_for(std::chrono::seconds(3)) == std::future_status::ready;
    if (!prompt) {
        const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (fd >= 0) ::close(fd);
    }
    t.join();
    return prompt;
}

// Root reads and writes whatever the mode bits say, so the access cases run
// with the effective user "nobody", who owns the directory and its files.
class Unprivileged {
public:
    explicit Unprivileged(bool wanted) {
        if (!wanted || ::geteuid() != 0) return;
        active_ = ::seteuid(kNobody) == 0;
        failed_ = !active_;
    }
    ~Unprivileged() {
        if (active_) {
            EXPECT_EQ(::seteuid(0), 0);
        }
    }
    bool Failed() const { return failed_; }
    static constexpr uid_t kNobody = 65534;

private:
    bool active_ = false;
    bool failed_ = false;
};

class UnusualDataFile : public test::StoreDir {
protected:
    // Puts kind at path; a file of the two access kinds holds content.
    void Make(const std::string& path, Kind kind, const std::string& content) {
        switch (kind) {
            case Kind::Fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
            case Kind::Directory: ASSERT_TRUE(std::filesystem::create_directory(path)); break;
            case Kind::Unreadable:
            case Kind::WriteOnly:
                Write(path, content);
                ASSERT_EQ(::chmod(path.c_str(), kind == Kind::Unreadable ? 0000 : 0200), 0);
                break;
        }
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(tmp.path().toStdString().c_str(), Unprivileged::kNobody, Unprivileged::kNobody), 0);
            ASSERT_EQ(::chown(path.c_str(), Unprivileged::kNobody, Unprivileged::kNobody), 0);
        }
    }
};

TEST_F(UnusualDataFile, EveryStepReturnsAndKeepsThePath) {
    const std::string cfg = Path("zuduze.cfg");
    const std::string key = Path("zuduze.key");
    const std::string mem = Path("zuduze.mem");
    const std::string boards = Path("zuduze.boards");
    const std::string boardsContent = FormatBoards(DefaultBoards());
    // A key file of the wrong length would be repaired if it were read.
    const std::string keyContent(300, 'k');
    const std::string cfgContent = "00107012";
    const std::string memContent = "old text\r\n";
    const MemoTime when{2024, 3, 7, 9, 5, 3};
    const std::string page(24 * 40, 'p');

    struct Case {
        const std::string& path;
        const std::string& content;
        Kind kind;
        Step step;
        bool ok;  // only a write-only memo takes a capture
    };
    std::vector<Case> cases;
    for (Kind k : {Kind::Fifo, Kind::Directory, Kind::Unreadable, Kind::WriteOnly}) {
        cases.push_back({cfg, cfgContent, k, Step::Start, false});
        cases.push_back({cfg, cfgContent, k, Step::Exit, false});
        cases.push_back({key, keyContent, k, Step::Start, false});
        cases.push_back({mem, memContent, k, Step::Capture, k == Kind::WriteOnly});
        cases.push_back({boards, boardsContent, k, Step::Start, false});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " as " + Name(c.kind) + (c.step == Step::Start ? " at start" : c.step == Step::Exit ? " at exit" : " on capture"));
        std::filesystem::remove_all(c.path);
        Make(c.path, c.kind, c.content);
        const Snapshot before = Take(c.path);
        const bool access = c.kind == Kind::Unreadable || c.kind == Kind::WriteOnly;

        Globals g;
        g.functionKeyTexts[0] = "left over";
        ConfigTexts t;
        StoreResult r;
        bool ran = true;
        const bool prompt = ReturnsPromptly(
            [&] {
                const Unprivileged as(access);
                if (as.Failed()) {
                    ran = false;
                    return;
                }
                if (c.step == Step::Capture) {
                    const MemoResult m = CaptureMemo(c.path, page, Emulation::Prestel, [&] { return when; });
                    r = {m.ok, m.detail};
                    EXPECT_EQ(m.message, m.ok ? kMemoStoredStatus : kMemoFailedStatus);
                } else if (&c.path == &boards) {
                    const BoardsLoad b = LoadBoards(c.path);
                    r = b.result;
                    // What could not be read is never written over.
                    EXPECT_TRUE(b.dir.readOnly);
                    EXPECT_FALSE(SaveBoards(c.path, b.dir).ok);
                } else if (&c.path == &key) {
                    r = ReadFunctionKeys(g, c.path);
                    EXPECT_EQ(g.functionKeyTexts[0], "");
                } else {
                    r = ReadConfigFile(g, t, c.path, nullptr);
                    EXPECT_EQ(r.ok, false) << "start";
                    if (c.step == Step::Exit) {
                        // Settings changed during the run would be written.
                        g.frontMode = 2;
                        r = SaveConfigFile(g, t, c.path, 12);
                    }
                }
            },
            c.path);
        if (!ran) {
            ADD_FAILURE() << "running as root, and seteuid(nobody) failed: the access cases prove nothing";
            continue;
        }
        EXPECT_TRUE(prompt);
        EXPECT_EQ(r.ok, c.ok) << r.message;
        if (!c.ok) {
            EXPECT_NE(r.message.find(c.path), std::string::npos) << r.message;
        }
        const bool saysWhy = c.step != Step::Exit;  // the exit only says that it keeps the file
        if (saysWhy && c.kind == Kind::Fifo) {
            EXPECT_NE(r.message.find("pipe"), std::string::npos) << r.message;
        }
        if (saysWhy && c.kind == Kind::Directory) {
            EXPECT_NE(r.message.find("cartella"), std::string::npos) << r.message;
        }

        Snapshot expected = before;
        if (c.ok) expected.bytes += MemoRecord(page, Emulation::Prestel, when);
        EXPECT_EQ(Take(c.path), expected);
    }
}

// Writing over a pipe or a directory would destroy it; the editor's save and
// the memo window's save both go this way.
TEST_F(UnusualDataFile, ReplacingRefusesWhatIsNotARegularFile) {
    const std::string path = Path("zuduze.key");
    for (Kind k : {Kind::Fifo, Kind::Directory}) {
        SCOPED_TRACE(Name(k));
        std::filesystem::remove_all(path);
        Make(path, k, "");
        const Snapshot before = Take(path);
        StoreResult r;
        EXPECT_TRUE(ReturnsPromptly([&] { r = SaveFunctionKeys(Globals{}, path); }, path));
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.message.find(path), std::string::npos) << r.message;
        EXPECT_EQ(Take(path), before);
    }
}

// The whole program: start and exit with a pipe as key file and a
// configuration that cannot be read.
class UnusualFilesProgram : public test::TtyTest {};

TEST_F(UnusualFilesProgram, StartAndExitLeaveThemAsTheyWere) {
    const std::string key = Dir() + "/zuduze.key";
    const std::string cfg = Dir() + "/zuduze.cfg";
    for (bool cfgIsPipe : {true, false}) {
        SCOPED_TRACE(cfgIsPipe ? "configuration is a pipe" : "configuration has no read access");
        std::filesystem::remove(key);
        std::filesystem::remove(cfg);
        ASSERT_EQ(::mkfifo(key.c_str(), 0600), 0);
        if (cfgIsPipe) {
            ASSERT_EQ(::mkfifo(cfg.c_str(), 0600), 0);
        } else {
            std::ofstream(cfg, std::ios::binary) << "00107012";
            ASSERT_EQ(::chmod(cfg.c_str(), 0200), 0);
        }
        const Snapshot keyBefore = Take(key);
        const Snapshot cfgBefore = Take(cfg);
        std::vector<std::string> texts;
        answer = [&](QDialog& d) {
            if (auto* box = qobject_cast<QMessageBox*>(&d)) texts.push_back(box->text().toStdString());
            d.reject();
        };
        TTY& w = Make();
        if (::geteuid() == 0) {
            for (const auto& e : std::filesystem::directory_iterator(Dir()))
                ASSERT_EQ(::chown(e.path().c_str(), Unprivileged::kNobody, Unprivileged::kNobody), 0);
            ASSERT_EQ(::chown(Dir().c_str(), Unprivileged::kNobody, Unprivileged::kNobody), 0);
        }
        {
            const Unprivileged as(!cfgIsPipe);
            ASSERT_FALSE(as.Failed()) << "running as root, and seteuid(nobody) failed";
            w.Load(false);
            ASSERT_EQ(texts.size(), 2u);
            EXPECT_NE(texts[0].find(key), std::string::npos) << texts[0];
            EXPECT_NE(texts[1].find(cfg), std::string::npos) << texts[1];
            w.g.frontMode = 2;
            w.ExitProgram();
            EXPECT_EQ(exitCode, 0);
            ASSERT_EQ(texts.size(), 3u);  // said once at exit
            EXPECT_NE(texts[2].find("non viene sovrascritto"), std::string::npos) << texts[2];
            tty_.reset();
        }
        EXPECT_EQ(Take(key), keyBefore);
        EXPECT_EQ(Take(cfg), cfgBefore);
    }
}

}  // namespace
}  // namespace zuduze
