// SIGTERM and SIGHUP close the main window as the system's close would, so
// the settings are saved; a refused close leaves them armed for the next one.
#pragma once

#include <QPointer>
#include <QSocketNotifier>
#include <csignal>

class QWidget;

namespace zuduze {

class TermSignals {
public:
    // Only one at a time: the signal handler has one pipe to wake.
    explicit TermSignals(QWidget& window);
    ~TermSignals();
    TermSignals(const TermSignals&) = delete;
    TermSignals& operator=(const TermSignals&) = delete;

private:
    QPointer<QSocketNotifier> notifier_;  // owned by the window
    struct sigaction oldTerm_ = {}, oldHup_ = {};
    bool armed_ = false;
};

}  // namespace zuduze
