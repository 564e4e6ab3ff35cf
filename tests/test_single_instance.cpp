// One copy per user and folder: the private runtime folder, a lock that
// cannot be taken said plainly, and the lock and socket gone after every exit.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

#include "app/program_paths.h"
#include "app/single_instance.h"
#include "tests/test_store_util.h"

namespace zuduze {
namespace {

namespace fs = std::filesystem;
constexpr uid_t kNobody = 65534;

QStringList Entries(const QString& dir) { return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden); }

TEST(UserRuntimeDir, PrivateOrRefused) {
    QTemporaryDir tmp;
    const std::string root = tmp.path().toStdString();
    const std::string own = root + "/tmp/zuduze-runtime-" + std::to_string(::geteuid());
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::string xdg;       // XDG_RUNTIME_DIR
        std::string expected;  // the folder given, "" when refused
        const char* why;       // part of the error when refused
        bool needsRoot = false;
    } cases[] = {
        {"session folder", [&] { fs::create_directory(root + "/run"); ::chmod((root + "/run").c_str(), 0700); },
         root + "/run", root + "/run", ""},
        {"no session folder", [] {}, "", own, ""},
        {"relative session folder", [] {}, "run", own, ""},
        {"session folder open to others",
         [&] { fs::create_directory(root + "/run"); ::chmod((root + "/run").c_str(), 0755); }, root + "/run", own, ""},
        {"our folder taken by another user",
         [&] {
             fs::create_directory(own);
             ::chmod(own.c_str(), 0700);
             ASSERT_EQ(::chown(own.c_str(), kNobody, kNobody), 0);
         },
         "", "", "altro utente", true},
        {"our folder open to all", [&] { fs::create_directory(own); ::chmod(own.c_str(), 0777); }, "", "", "altri utenti"},
        {"our folder a link to another", [&] {
             fs::create_directory(root + "/elsewhere");
             ::chmod((root + "/elsewhere").c_str(), 0700);
             fs::create_directory_symlink(root + "/elsewhere", own);
         }, "", "", "non e' una cartella"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0) continue;
        fs::remove_all(root + "/run");
        fs::remove_all(root + "/elsewhere");
        fs::remove_all(root + "/tmp");
        fs::create_directory(root + "/tmp");
        c.prepare();
        std::map<std::string, std::string> env = {{"XDG_RUNTIME_DIR", c.xdg}, {"TMPDIR", root + "/tmp"}};
        const RuntimeDir d = UserRuntimeDir([&](const char* n) { return env[n]; });
        EXPECT_EQ(d.path, c.expected) << d.error;
        if (c.expected.empty()) {
            EXPECT_NE(d.error.find(own), std::string::npos) << d.error;
            EXPECT_NE(d.error.find(c.why), std::string::npos) << d.error;
        } else {
            struct stat st {};
            ASSERT_EQ(::lstat(d.path.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0700u);
        }
    }
}

// In the process itself: the lock in a folder where it cannot be made, and
// a second copy reaching the first.
TEST(SingleInstanceLock, TakenReachedOrRefusedWithTheReason) {
    QTemporaryDir tmp;
    const QString dir = tmp.path();
    struct Case {
        const char* name;
        QString dir;
        rlim_t fileLimit;                  // a small one is a full folder
        std::function<void(const SingleInstance&)> prepare;
        const char* why;
    } cases[] = {
        {"folder full", dir, 4, [](const SingleInstance&) {}, "large"},
        {"lock name taken by a folder", dir, RLIM_INFINITY,
         [](const SingleInstance& s) { QDir().mkdir(s.LockPath()); }, ".lock"},
        {"no private folder", QString(), RLIM_INFINITY, [](const SingleInstance&) {}, "cartella privata"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SingleInstance s(QStringLiteral("zuduze-test"), c.dir);
        c.prepare(s);
        const QStringList before = c.dir.isEmpty() ? QStringList() : Entries(c.dir);
        SingleInstance::Start start;
        {
            const test::FileSizeLimit full(c.fileLimit);
            start = s.Acquire();
        }
        EXPECT_EQ(start, SingleInstance::Start::Failed);
        EXPECT_TRUE(s.Error().contains(QString::fromUtf8(c.why))) << s.Error().toStdString();
        if (!c.dir.isEmpty()) {
            EXPECT_TRUE(s.Error().contains(s.LockPath())) << s.Error().toStdString();
            EXPECT_EQ(Entries(c.dir), before);
        }
        QDir(s.LockPath()).removeRecursively();
    }

    SingleInstance first(QStringLiteral("zuduze-test"), dir);
    int activated = 0;
    first.onActivate = [&] { ++activated; };
    ASSERT_EQ(first.Acquire(), SingleInstance::Start::First);
    EXPECT_EQ(Entries(dir), QStringList({"zuduze-test", "zuduze-test.lock"}));
    SingleInstance second(QStringLiteral("zuduze-test"), dir);
    EXPECT_EQ(second.Acquire(), SingleInstance::Start::Activated);
    EXPECT_TRUE(QTest::qWaitFor([&] { return activated == 1; }, 5000));
    first.Release();
    EXPECT_EQ(Entries(dir), QStringList());
}

// Signals the process catches, from /proc: the program is up once its
// SIGTERM handler is in place.
bool Catches(qint64 pid, int sig) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("SigCgt:", 0) != 0) continue;
        const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
        return (mask >> (sig - 1)) & 1;
    }
    return false;
}

// The built program, copied with its font into a folder of its own.
class SingleInstanceProcess : public ::testing::Test {
protected:
    void SetUp() override {
        program = tmp.path() + "/zuduze";
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZZ_PROGRAM), program));
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZZ_SOURCE_DIR "/resources/TAV_CEPT.TTF"), tmp.path() + "/TAV_CEPT.TTF"));
        run = tmp.path() + "/run";
        ASSERT_TRUE(QDir().mkdir(run));
        ASSERT_EQ(::chmod(run.toLocal8Bit().constData(), 0700), 0);
        env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), run);
    }
    void Start(QProcess& p) {
        p.setProcessEnvironment(env);
        p.start(program, {});
        ASSERT_TRUE(p.waitForStarted(5000));
    }

    QTemporaryDir tmp;
    QString program, run;
    QProcessEnvironment env;
};

TEST_F(SingleInstanceProcess, EveryExitRemovesTheLockAndTheSocket) {
    struct Case {
        const char* name;
        int signal;
        bool secondStart;  // a second copy asks the first to show itself first
    } cases[] = {
        {"terminated", SIGTERM, false},
        {"hung up", SIGHUP, false},
        {"a second copy started, then terminated", SIGTERM, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess first;
        ASSERT_NO_FATAL_FAILURE(Start(first));
        auto stop = qScopeGuard([&] {
            first.kill();
            first.waitForFinished(5000);
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return Catches(first.processId(), SIGTERM); }, 20000))
            << first.readAllStandardError().toStdString();
        EXPECT_EQ(Entries(run).size(), 2) << Entries(run).join(' ').toStdString();
        if (c.secondStart) {
            QProcess second;
            ASSERT_NO_FATAL_FAILURE(Start(second));
            ASSERT_TRUE(second.waitForFinished(20000));
            EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
            EXPECT_EQ(first.state(), QProcess::Running);
        }
        ::kill(static_cast<pid_t>(first.processId()), c.signal);
        ASSERT_TRUE(first.waitForFinished(20000));
        EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(first.exitCode(), 0);
        EXPECT_EQ(Entries(run), QStringList()) << "left behind";
    }
}

TEST_F(SingleInstanceProcess, ALockThatCannotBeTakenIsSaidAndEndsWithStatus1) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
        const char* why;
    } cases[] = {
        {"the lock's name taken by a folder",
         [&] { ASSERT_TRUE(QDir().mkdir(run + "/" + SingleInstance::KeyFor(tmp.path()) + ".lock")); }, ".lock"},
        {"no session folder, and ours belongs to another user",
         [&] {
             env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
             env.insert(QStringLiteral("TMPDIR"), tmp.path());
             const QString own = tmp.path() + "/zuduze-runtime-" + QString::number(::geteuid());
             ASSERT_TRUE(QDir().mkdir(own));
             ASSERT_EQ(::chmod(own.toLocal8Bit().constData(), 0700), 0);
             ASSERT_EQ(::chown(own.toLocal8Bit().constData(), kNobody, kNobody), 0);
         },
         "altro utente"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.why) == "altro utente" && ::geteuid() != 0) continue;  // needs chown
        c.prepare();
        QProcess p;
        ASSERT_NO_FATAL_FAILURE(Start(p));
        ASSERT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitCode(), 1);
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        EXPECT_EQ(err.count(QStringLiteral("zuduze: ")), 1) << err.toStdString();
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.why))) << err.toStdString();
    }
}

}  // namespace
}  // namespace zuduze
