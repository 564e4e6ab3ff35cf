// Program entry: a thin main over the library.
#include <QApplication>
#include <QMessageBox>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "app/command_line.h"
#include "app/inet.h"
#include "app/program_paths.h"
#include "app/render.h"
#include "app/single_instance.h"
#include "app/term_signals.h"
#include "store/frame_source.h"
#include "store/store_io.h"

int main(int argc, char** argv) {
    using namespace zuduze;
    // Read before the window system is reached, so --help works without a display.
    auto readArgs = [&] {
        QStringList args;
        for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
        return ParseCommandLine(args);
    };
    // Qt warns twice at every start without a runtime folder; the lock and its
    // socket live there too. A folder that cannot be ours is said by the lock.
    if (const RuntimeDir runtime = UserRuntimeDir(); !runtime.path.empty())
        ::setenv("XDG_RUNTIME_DIR", runtime.path.c_str(), 1);
    CommandLine cl = readArgs();
    if (!cl.error.empty()) {
        // One line, for people and scripts alike.
        std::fprintf(stderr, "zuduze: %s (zuduze --help per l'uso)\n", cl.error.c_str());
        return 2;
    }
    if (cl.help) {
        std::fputs(Usage(), stdout);
        return 0;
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
        RenderRequest request;
        request.file = cl.render;
        request.frame = cl.frame;
        request.size = cl.size;
        request.vt100 = cl.vt100;
        request.reveal = cl.reveal;
        request.fontDir = files.FontDir();
        request.configPath = files.Path(".cfg");
        request.background = cl.background;
        request.doubleHeight = cl.doubleHeight;
        const RenderResult r = RenderFrameToPng(request, cl.png);
        const ExportResult e = r.status == 0 ? ExportRenderedPage(r, cl.render, cl.frame, cl.tti, cl.link)
                                             : ExportResult{r.status, r.message, {}};
        if (e.status != 0) std::fprintf(stderr, "zuduze: %s\n", e.message.c_str());
        if (e.status == 0 && cl.link) std::fputs((e.link + "\n").c_str(), stdout);
        return e.status;
    }
    FrameSource replay;
    if (!cl.replay.empty()) {
        // Read before any window opens: an unreadable file ends here.
        replay = LoadFrameSource(cl.replay, cl.vt100);
        if (replay.status != 0) {
            std::fprintf(stderr, "zuduze: %s\n", replay.message.c_str());
            return replay.status;
        }
    }
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("zuduze"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZZ_VERSION));
    cl = readArgs();  // the window system's own options (-platform …) are gone now
    ProgramFiles files = LocateProgramFiles(QCoreApplication::applicationFilePath().toStdString());

    const RuntimeDir runtime = UserRuntimeDir();
    SingleInstance instance(SingleInstance::KeyFor(QString::fromStdString(files.dir)),
                            QString::fromStdString(runtime.path));
    const SingleInstance::Start start = instance.Acquire();
    if (start == SingleInstance::Start::Activated) return 0;
    if (start == SingleInstance::Start::Failed) {
        const QString why = runtime.path.empty() ? QString::fromStdString(runtime.error) : instance.Error();
        const QString text = QStringLiteral("Impossibile avviare il programma: ") + why;
        std::fprintf(stderr, "zuduze: %s\n", text.toLocal8Bit().constData());
        // Started from a menu, stderr is seen by no one.
        const QString platform = QGuiApplication::platformName();
        if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal"))
            QMessageBox::critical(nullptr, QStringLiteral("T A V  V O r"), text);
        return 1;
    }
    // Created on first use; a folder that cannot be made shows up as a file error later.
    if (files.Installed()) {
        MakeUserDir(files.configDir);
        MakeUserDir(files.dataDir);
    }

    TTY tty(files);
    // Every exit goes through here: the lock and the socket go with the process.
    tty.exitFunction = [&instance](int code) {
        instance.Release();
        EndProcess(code);
    };
    instance.onActivate = [&tty] {
        if (tty.isMinimized()) ShowFromIcon(&tty);
        tty.raise();
        tty.activateWindow();
    };
    const TermSignals closeOnTerm(tty);
    // Measurements only: a line per painted frame (see docs/DEVELOPING.md).
    if (const char* log = std::getenv("ZUDUZE_FRAME_LOG"); log && *log) {
        const int fd = ::open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd >= 0) tty.SetFrameLog(fd);
    }
    if (!cl.addressHost.empty()) tty.conn.addressHost = cl.addressHost;
    tty.Load(cl.debugSwitch);
    if (cl.record) tty.ToggleRecording();
    if (!cl.replay.empty()) tty.replay.Start(std::move(replay.frames));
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
