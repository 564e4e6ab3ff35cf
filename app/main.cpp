// Program entry: a thin main over the library.
#include <QApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "app/command_line.h"
#include "app/inet.h"
#include "app/program_paths.h"
#include "app/render.h"
#include "app/single_instance.h"

namespace {

int termPipe[2] = {-1, -1};

void OnTerm(int) {
    const char b = 1;
    [[maybe_unused]] const ssize_t n = ::write(termPipe[1], &b, 1);
}

// A session ending or "kill" closes the window as the system would, so the
// settings are saved; the handler itself only wakes the event loop.
void CloseOnTerm(QWidget& window) {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, termPipe) != 0) return;
    auto* n = new QSocketNotifier(termPipe[0], QSocketNotifier::Read, &window);
    QObject::connect(n, &QSocketNotifier::activated, &window, [n, &window] {
        char b;
        [[maybe_unused]] const ssize_t got = ::read(termPipe[0], &b, 1);
        n->setEnabled(false);
        window.close();
    });
    struct sigaction sa = {};
    sa.sa_handler = OnTerm;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace zuduze;
    // Read before the window system is reached, so --help works without a display.
    auto readArgs = [&] {
        QStringList args;
        for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
        return ParseCommandLine(args);
    };
    CommandLine cl = readArgs();
    if (!cl.error.empty() && !cl.render.empty()) {
        // Scripts read one line.
        std::fprintf(stderr, "zuduze: %s\n", cl.error.c_str());
        return 2;
    }
    if (cl.help || !cl.error.empty()) {
        if (!cl.error.empty()) std::fprintf(stderr, "%s\n", cl.error.c_str());
        std::fputs(Usage(), cl.error.empty() ? stdout : stderr);
        return cl.error.empty() ? 0 : 2;
    }
    if (cl.version) {
        std::fputs(VersionLine().c_str(), stdout);
        return 0;
    }
    if (!cl.render.empty()) {
        // No window: the renderer needs only fonts and images.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        cl = readArgs();
        const ProgramFiles files = LocateProgramFiles(QCoreApplication::applicationFilePath().toStdString());
        RenderRequest request{cl.render, cl.frame, cl.size, cl.vt100, cl.reveal, files.FontDir()};
        const RenderResult r = RenderFrameToPng(request, cl.png);
        if (r.status != 0) std::fprintf(stderr, "zuduze: %s\n", r.message.c_str());
        return r.status;
    }
    std::string replayBytes;
    if (!cl.replay.empty()) {
        // Read before any window opens: an unreadable file ends here.
        std::FILE* f = std::fopen(cl.replay.c_str(), "rb");
        if (!f) {
            std::fprintf(stderr, "zuduze: impossibile leggere %s: %s\n", cl.replay.c_str(), std::strerror(errno));
            return 1;
        }
        char buf[65536];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) replayBytes.append(buf, n);
        const bool failed = std::ferror(f) != 0;
        std::fclose(f);
        if (failed) {
            std::fprintf(stderr, "zuduze: impossibile leggere %s\n", cl.replay.c_str());
            return 1;
        }
    }
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("zuduze"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZZ_VERSION));
    cl = readArgs();  // the window system's own options (-platform …) are gone now
    ProgramFiles files = LocateProgramFiles(QCoreApplication::applicationFilePath().toStdString());

    SingleInstance instance(SingleInstance::KeyFor(QString::fromStdString(files.dir)));
    if (!instance.Acquire()) return 0;
    // Created on first use; a folder that cannot be made shows up as a file error later.
    if (files.Installed()) {
        MakeUserDir(files.configDir);
        MakeUserDir(files.dataDir);
    }

    TTY tty(files);
    instance.onActivate = [&tty] {
        if (tty.isMinimized()) ShowFromIcon(&tty);
        tty.raise();
        tty.activateWindow();
    };
    tty.exitFunction = [&instance](int code) {
        instance.Release();
        EndProcess(code);
    };
    CloseOnTerm(tty);
    // Measurements only: a line per painted frame (see docs/DEVELOPING.md).
    if (const char* log = std::getenv("ZUDUZE_FRAME_LOG"); log && *log) {
        const int fd = ::open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd >= 0) tty.SetFrameLog(fd);
    }
    if (!cl.addressHost.empty()) tty.conn.addressHost = cl.addressHost;
    tty.Load(cl.debugSwitch);
    if (cl.record) tty.ToggleRecording();
    if (!cl.replay.empty()) tty.replay.Start(LoadReplayFrames(replayBytes, cl.vt100));
    if (!cl.boardHost.empty()) {
        BoardEntry e{"--board", cl.boardHost, cl.boardPort, cl.serviceMode ? BoardProfile::Service : BoardProfile::Board,
                     cl.telnet, tty.g.emulation};
        tty.ConnectTo(e);
    } else if (!cl.service.empty()) {
        if (const BoardEntry* e = FindBoard(tty.Boards(), cl.service)) {
            tty.ConnectTo(*e);
        } else {
            const std::string text = "Nella rubrica non c'e' la voce " + cl.service;
            std::fprintf(stderr, "zuduze: %s\n", text.c_str());
            tty.ShowMessage(text);
        }
    }
    // The program ends only through ExitProgram.
    for (;;) app.exec();
}
