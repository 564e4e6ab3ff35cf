// The X selection and the clipboard through a real X server: what another
// program (xclip) reads after a drag and the copy key, and what a middle click
// pastes from the selection another program holds.
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

#include "tests/tty_fixture.h"
#include "tests/window_manager.h"

namespace zuduze::test {
namespace {

// Runs xclip while this process keeps answering the X server (it owns the selection).
QString Xclip(const QStringList& args, const QByteArray& input = {}) {
    QProcess p;
    p.start(QStringLiteral("xclip"), args);
    if (!input.isEmpty()) {
        p.write(input);
        p.closeWriteChannel();
    }
    QElapsedTimer t;
    t.start();
    while (p.state() != QProcess::NotRunning && t.elapsed() < 5000) QTest::qWait(20);
    if (p.state() != QProcess::NotRunning) p.kill();
    return QString::fromUtf8(p.readAllStandardOutput());
}

class XClipboardTest : public TtyTest {};

TEST_F(XClipboardTest, OtherProgramsReadTheSelectionAndTheCopy) {
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty()) GTEST_SKIP() << "needs xclip";
    if (RanUnderWindowManager()) return;
    TTY& w = Make();
    w.Load(false);
    w.g.STprg = stprg::kOpen;
    std::string typed;
    w.keys.sendBuffered = [&](const std::string& s) { typed += s; };
    std::string page = "\f\x1bR!#\x7f \x1b" "Ccolour\r\nsecond line";
    int16_t mode = 0;
    w.DecoderWrite(mode, page);
    QTest::qWait(300);
    const Globals& g = w.g;
    auto at = [&](int col, int row) {
        return w.ScreenOrigin() +
               QPoint(col * g.cellWidth + g.cellWidth / 2, g.screenTop + row * g.cellHeight + g.cellHeight / 2);
    };
    QTest::mousePress(&w, Qt::LeftButton, {}, at(1, 0));
    QMouseEvent move(QEvent::MouseMove, at(3, 1), w.mapToGlobal(at(3, 1)), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&w, &move);
    QTest::mouseRelease(&w, Qt::LeftButton, {}, at(3, 1));

    EXPECT_EQ(Xclip({"-o", "-selection", "primary"}).toStdString(), "\U0001FB00\U0001FB02\u2588  colour\nseco");
    QTest::keyClick(&w, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(Xclip({"-o", "-selection", "clipboard"}).toStdString(), "\U0001FB00\U0001FB02\u2588  colour\nseco");
    const QString html = Xclip({"-o", "-selection", "clipboard", "-t", "text/html"});
    EXPECT_TRUE(html.contains(QStringLiteral("<span style=\"color: #ffff00;"))) << html.toStdString();

    // Another program's selection, pasted with the middle button.
    QProcess owner;
    owner.start(QStringLiteral("xclip"), {"-i", "-selection", "primary", "-quiet"});
    owner.write("from xclip \xe2\x82\xac");
    owner.closeWriteChannel();
    QTest::qWait(500);
    QTest::mouseClick(&w, Qt::MiddleButton, {}, at(5, 5));
    QTest::qWait(200);
    owner.kill();
    owner.waitForFinished(2000);
    EXPECT_EQ(typed, "from xclip \x80");
}

}  // namespace
}  // namespace zuduze::test
