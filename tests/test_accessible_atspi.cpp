// The main window read as a screen reader reads it: on a private X server with
// its own session bus and accessibility bus, the window connects to the demo
// board, and a pyatspi script finds the terminal and the buttons over AT-SPI.
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "app/page_text.h"
#include "dialogs/form3.h"
#include "tests/board_process.h"
#include "tests/test_connection_fixture.h"
#include "tests/x_display.h"

namespace zuduze::test {
namespace {

const char* const kPython = "/usr/bin/python3";

// Prints the text of the first terminal on the bus, a line "----", then the
// names of the push buttons; fails when no terminal shows up.
const char* const kProbe = R"(
import sys, time, pyatspi
def walk(node, found):
    try:
        role = node.getRole()
    except Exception:
        return
    found.setdefault(role, []).append(node)
    for i in range(node.childCount):
        walk(node.getChildAtIndex(i), found)
deadline = time.time() + 15
while time.time() < deadline:
    found = {}
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None:
            walk(app, found)
    terms = found.get(pyatspi.ROLE_TERMINAL, [])
    if terms:
        sys.stdout.write(terms[0].queryText().getText(0, -1))
        sys.stdout.write("----\n")
        for b in found.get(pyatspi.ROLE_PUSH_BUTTON, []):
            sys.stdout.write(b.name + "\n")
        sys.exit(0)
    time.sleep(0.3)
sys.exit("no terminal on the accessibility bus")
)";

// What is missing for the test, "" when nothing.
QString Missing() {
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) return QStringLiteral("dbus-daemon");
    QProcess p;
    p.start(QString::fromLatin1(kPython), {QStringLiteral("-c"), QStringLiteral("import pyatspi")});
    if (!p.waitForFinished(10000) || p.exitCode() != 0) return QStringLiteral("python3-pyatspi");
    for (const char* dir : {"/usr/libexec", "/usr/lib/at-spi2-core", "/usr/lib/at-spi2"})
        if (QFile::exists(QString::fromLatin1(dir) + QStringLiteral("/at-spi-bus-launcher"))) return {};
    return QStringLiteral("at-spi2-core");
}

class AtSpiTest : public ConnTest {};

// In the parent: the display, the session bus, and this test again in a child.
void RunInChild() {
    const QString missing = Missing();
    if (!missing.isEmpty()) GTEST_SKIP() << "needs " << missing.toStdString() << " (tools/dev.sh installs it)";
    if (!BoardBuilt()) GTEST_SKIP() << "board not built";
    XDisplay x;
    if (x.Display().isEmpty()) GTEST_SKIP() << x.Why().toStdString();
    QProcess bus;
    bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                              QStringLiteral("--print-address=1")});
    QString address;
    for (int i = 0; i < 50 && address.isEmpty() && bus.state() != QProcess::NotRunning; ++i) {
        bus.waitForReadyRead(100);
        address = QString::fromLatin1(bus.readLine()).trimmed();
    }
    ASSERT_FALSE(address.isEmpty()) << "the session bus did not start";

    QProcessEnvironment env = x.Environment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    env.insert(QStringLiteral("ZZ_ATSPI_CHILD"), QStringLiteral("1"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("-platform"), QStringLiteral("xcb"),
                 QStringLiteral("--gtest_filter=%1.%2").arg(QString::fromLatin1(t->test_suite_name()),
                                                            QString::fromLatin1(t->name()))});
    const bool finished = child.waitForFinished(90000);
    if (!finished) child.kill();
    child.waitForFinished(2000);
    bus.terminate();
    if (!bus.waitForFinished(3000)) bus.kill();
    const std::string output = QString::fromLocal8Bit(child.readAll()).toStdString();
    ASSERT_TRUE(finished) << output;
    EXPECT_EQ(child.exitCode(), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

TEST_F(AtSpiTest, ScreenReaderReadsTheBoardPageAndTheButtons) {
    if (!qEnvironmentVariableIsSet("ZZ_ATSPI_CHILD")) {
        RunInChild();
        return;
    }
    BoardProcess b;
    ASSERT_TRUE(b.ready);
    TTY& w = Start(0);
    w.conn.addressHost = "127.0.0.1:" + std::to_string(b.pagePort);
    w.conn.boardPort = b.boardPort;
    answer = [](QDialog& d) {
        if (auto* f3 = qobject_cast<Form3*>(&d)) f3->Command1->click();
        else d.reject();
    };
    w.conn.Command2Click();
    ASSERT_TRUE(RunUntil([&] { return CeptPage().find("ZUDUZE Centro Servizi") != std::string::npos; }, 10000))
        << Trace();
    QTest::qWait(300);  // the last flush

    QTemporaryDir dir;
    QFile script(dir.filePath(QStringLiteral("probe.py")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(kProbe);
    script.close();
    QProcess probe;
    probe.start(QString::fromLatin1(kPython), {script.fileName()});
    // The window answers the reader's questions from this loop.
    ASSERT_TRUE(RunUntil([&] { return probe.state() == QProcess::NotRunning; }, 30000));
    const QString out = QString::fromUtf8(probe.readAllStandardOutput());
    ASSERT_EQ(probe.exitCode(), 0) << QString::fromLocal8Bit(probe.readAllStandardError()).toStdString();

    const qsizetype cut = out.lastIndexOf(QStringLiteral("----\n"));
    ASSERT_GE(cut, 0) << out.toStdString();
    EXPECT_EQ(out.left(cut).toStdString(), PageString(w.clip.Page()).toStdString());
    EXPECT_NE(out.indexOf(QStringLiteral("ZUDUZE Centro Servizi")), -1);
    const QStringList buttons = out.mid(cut + 5).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const char* name : {"Esci", "Disc", "Opzioni", "INDICE", "Correz.", "INVIO"})
        EXPECT_TRUE(buttons.contains(QString::fromLatin1(name))) << name << " in " << out.mid(cut).toStdString();
    w.conn.Command2Click();
}

}  // namespace
}  // namespace zuduze::test
