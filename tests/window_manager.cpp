// Child test runs on a private X display with a window manager.
#include "tests/window_manager.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <gtest/gtest.h>

#include "tests/x_display.h"

namespace zuduze::test {

namespace {

void RunInChild(const QString& filter) {
    if (qEnvironmentVariableIsSet("ZZ_REAL_WINDOW_CHILD")) GTEST_SKIP() << "no X display for the child";
    XDisplay x;
    if (x.Display().isEmpty()) GTEST_SKIP() << x.Why().toStdString();

    QProcessEnvironment env = x.Environment();
    env.insert(QStringLiteral("ZZ_REAL_WINDOW_CHILD"), QStringLiteral("1"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // -platform on the command line wins over the offscreen default of the test runner.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("-platform"), QStringLiteral("xcb"),
                 QStringLiteral("--gtest_filter=") + filter});
    const bool finished = child.waitForFinished(60000);
    if (!finished) {
        child.kill();
        child.waitForFinished(2000);
    }
    const QString output = QString::fromLocal8Bit(child.readAll());
    if (output.contains(QStringLiteral("Qt platform plugin")))
        GTEST_SKIP() << "no xcb platform for the child: " << output.toStdString();
    ASSERT_TRUE(finished) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

}  // namespace

bool RanUnderWindowManager() {
    if (QGuiApplication::platformName() == QStringLiteral("xcb")) return false;
    const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
    RunInChild(QString::fromLatin1(t->test_suite_name()) + QLatin1Char('.') + QString::fromLatin1(t->name()));
    return true;
}

}  // namespace zuduze::test
