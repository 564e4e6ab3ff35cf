// Main-window test fixture.
#include "tests/tty_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>

namespace zuduze::test {

void TtyTest::SetUp() {
    ASSERT_TRUE(dir_.isValid());
    SetModalHook([this](QDialog& d) {
        dialogsSeen.push_back(d.metaObject()->className());
        if (answer)
            answer(d);
        else
            d.reject();
    });
}

void TtyTest::TearDown() {
    SetModalHook({});
    tty_.reset();
}

TTY& TtyTest::Make(bool withFont) {
    if (withFont)
        QFile::copy(QStringLiteral(ZZ_SOURCE_DIR "/resources/TAV_CEPT.TTF"), dir_.path() + "/TAV_CEPT.TTF");
    return Make(ProgramFiles{Dir(), "zuduze"});
}

TTY& TtyTest::Make(ProgramFiles files) {
    tty_ = std::make_unique<TTY>(std::move(files));
    tty_->exitFunction = [this](int code) { exitCode = code; };
    // Other tests load the face into this process; the program must not see it as installed.
    FontPlatform fonts = FontPlatform::Qt();
    fonts.installedFaces = [] {
        QStringList faces = QFontDatabase::families();
        faces.removeAll(QStringLiteral("ZIRAVa_dove"));
        return faces;
    };
    tty_->Fonts().SetPlatform(fonts);
    return *tty_;
}

void TtyTest::Pump(int ms) {
    QElapsedTimer t;
    t.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (t.elapsed() < ms);
    QCoreApplication::processEvents();
}

}  // namespace zuduze::test
