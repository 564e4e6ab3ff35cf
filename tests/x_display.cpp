// Xvfb with -displayfd and the first window manager found.
#include "tests/x_display.h"

#include <QStandardPaths>
#include <QTest>

namespace zuduze::test {

XDisplay::XDisplay() {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    QString wm;
    for (const char* name : {"openbox", "fluxbox", "twm"})
        if (wm.isEmpty()) wm = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (xvfb.isEmpty() || wm.isEmpty()) {
        why_ = QStringLiteral("needs Xvfb and a window manager (openbox, fluxbox or twm)");
        return;
    }
    // Xvfb picks a free display and writes its number on the given descriptor.
    // Without -noreset it resets whenever its last client leaves: a short
    // client before the manager is in (the check below) would break the
    // manager's connection, and the tests would run without one.
    server_.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                         QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp"), QStringLiteral("-noreset")});
    for (int i = 0; i < 100 && display_.isEmpty() && server_.state() != QProcess::NotRunning; ++i) {
        server_.waitForReadyRead(100);
        const QByteArray out = server_.readAllStandardOutput().trimmed();
        if (!out.isEmpty()) display_ = QStringLiteral(":") + QString::fromLatin1(out);
    }
    if (display_.isEmpty()) {
        why_ = QStringLiteral("Xvfb did not start");
        return;
    }
    manager_.setProcessEnvironment(Environment());
    manager_.start(wm, {});
    // openbox and fluxbox announce themselves on the root window once they
    // manage the screen; twm does not, and gets a fixed moment.
    const QString xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
    if (xprop.isEmpty() || wm.endsWith(QLatin1String("twm"))) {
        QTest::qWait(1500);
        return;
    }
    (void)QTest::qWaitFor([&] {
        QString out;
        return Run(xprop, {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")}, &out) &&
               out.contains(QLatin1String("window id"));
    }, 30000);
}

XDisplay::~XDisplay() {
    for (QProcess* p : {&manager_, &server_}) {
        if (p->state() == QProcess::NotRunning) continue;
        p->terminate();
        if (!p->waitForFinished(3000)) {
            p->kill();
            p->waitForFinished(2000);
        }
    }
}

QProcessEnvironment XDisplay::Environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    return env;
}

bool XDisplay::Run(const QString& program, const QStringList& args, QString* output, int timeoutMs) const {
    QProcess p;
    p.setProcessEnvironment(Environment());
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(1000);
        return false;
    }
    if (output) *output = QString::fromLocal8Bit(p.readAllStandardOutput());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

}  // namespace zuduze::test
