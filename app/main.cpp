// Program entry: a thin main over the library.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

#include "app/command_line.h"
#include "app/inet.h"
#include "app/single_instance.h"

int main(int argc, char** argv) {
    using namespace zuduze;
    // Read before the window system is reached, so --help works without a display.
    auto readArgs = [&] {
        QStringList args;
        for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
        return ParseCommandLine(args);
    };
    CommandLine cl = readArgs();
    if (cl.help || !cl.error.empty()) {
        if (!cl.error.empty()) std::fprintf(stderr, "%s\n", cl.error.c_str());
        std::fputs(Usage(), cl.error.empty() ? stdout : stderr);
        return cl.error.empty() ? 0 : 2;
    }
    QApplication app(argc, argv);
    cl = readArgs();  // the window system's own options (-platform …) are gone now
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    // Named after the program file; only a Windows ".exe" is an extension here ("zuduze-1.1" stays whole).
    QString base = exe.fileName().toLower();
    if (base.endsWith(QLatin1String(".exe"))) base.chop(4);
    ProgramFiles files{exe.absolutePath().toStdString(), base.toStdString()};

    SingleInstance instance(SingleInstance::KeyFor(exe.absolutePath()));
    if (!instance.Acquire()) return 0;

    TTY tty(files);
    instance.onActivate = [&tty] {
        if (tty.isMinimized()) tty.showNormal();
        tty.raise();
        tty.activateWindow();
    };
    if (!cl.addressHost.empty()) tty.conn.addressHost = cl.addressHost;
    tty.Load(cl.debugSwitch);
    // The program ends only through ExitProgram.
    for (;;) app.exec();
}
