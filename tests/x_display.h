// A virtual X display (Xvfb on a display it picks itself) with a window
// manager, for the tests that need real windows; stopped when this goes.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace zuduze::test {

class XDisplay {
public:
    XDisplay();
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    // "" when it could not start; why() says what was missing.
    const QString& Display() const { return display_; }
    const QString& Why() const { return why_; }
    // The system environment with DISPLAY set to this display.
    QProcessEnvironment Environment() const;
    // Runs an X client on this display; true when it ended with status 0.
    bool Run(const QString& program, const QStringList& args, QString* output = nullptr, int timeoutMs = 5000) const;

private:
    QProcess server_, manager_;
    QString display_, why_;
};

}  // namespace zuduze::test
