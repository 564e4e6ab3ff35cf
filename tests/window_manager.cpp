// Child test runs on a private Xvfb with openbox, fluxbox or twm.
#include "tests/window_manager.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

namespace zuduze::test {

namespace {
void Stop(QProcess& p) {
    p.terminate();
    if (!p.waitForFinished(3000)) {
        p.kill();
        p.waitForFinished(2000);
    }
}
}  // namespace

bool UnderWindowManager() { return QGuiApplication::platformName() == QStringLiteral("xcb"); }

void RunUnderWindowManager(const char* filter) {
    if (qEnvironmentVariableIsSet("ZZ_REAL_WINDOW_CHILD")) GTEST_SKIP() << "no X display for the child";
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    QString wm;
    for (const char* name : {"openbox", "fluxbox", "twm"})
        if (wm.isEmpty()) wm = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (xvfb.isEmpty() || wm.isEmpty()) GTEST_SKIP() << "needs Xvfb and a window manager (openbox, fluxbox or twm)";

    // Xvfb picks a free display and writes its number on the given descriptor.
    QProcess server;
    server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                        QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp")});
    QString display;
    for (int i = 0; i < 100 && display.isEmpty() && server.state() != QProcess::NotRunning; ++i) {
        server.waitForReadyRead(100);
        const QByteArray out = server.readAllStandardOutput().trimmed();
        if (!out.isEmpty()) display = QStringLiteral(":") + QString::fromLatin1(out);
    }
    if (display.isEmpty()) {
        Stop(server);
        GTEST_SKIP() << "Xvfb did not start";
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    QProcess manager;
    manager.setProcessEnvironment(env);
    manager.start(wm, {});
    QTest::qWait(1500);  // time for the manager to take the screen

    QProcess child;
    env.insert(QStringLiteral("ZZ_REAL_WINDOW_CHILD"), QStringLiteral("1"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // -platform on the command line wins over the offscreen default of the test runner.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("-platform"), QStringLiteral("xcb"),
                 QStringLiteral("--gtest_filter=") + QString::fromLatin1(filter)});
    const bool finished = child.waitForFinished(60000);
    if (!finished) child.kill();
    const QString output = QString::fromLocal8Bit(child.readAll());
    Stop(manager);
    Stop(server);
    if (output.contains(QStringLiteral("Qt platform plugin")))
        GTEST_SKIP() << "no xcb platform for the child: " << output.toStdString();
    ASSERT_TRUE(finished) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

}  // namespace zuduze::test
