// Closing the window on SIGTERM and SIGHUP through a socket pair the handler writes to.
#include "app/term_signals.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>
#include <sys/socket.h>
#include <unistd.h>

namespace zuduze {

namespace {

int termPipe[2] = {-1, -1};

void OnTerm(int) {
    const char b = 1;
    [[maybe_unused]] const ssize_t n = ::write(termPipe[1], &b, 1);
}

}  // namespace

TermSignals::TermSignals(QWidget& window) {
    if (termPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, termPipe) != 0) return;
    notifier_ = new QSocketNotifier(termPipe[0], QSocketNotifier::Read, &window);
    QPointer<QSocketNotifier> n = notifier_;
    QObject::connect(notifier_, &QSocketNotifier::activated, &window, [n, &window] {
        char b;
        [[maybe_unused]] const ssize_t got = ::read(termPipe[0], &b, 1);
        // Off while the close runs: its dialog's event loop must not start a second one.
        n->setEnabled(false);
        window.close();
        // Refused ("&Annulla"): the next signal closes again.
        if (n) n->setEnabled(true);
    });
    struct sigaction sa = {};
    sa.sa_handler = OnTerm;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, &oldTerm_);
    sigaction(SIGHUP, &sa, &oldHup_);
    armed_ = true;
}

TermSignals::~TermSignals() {
    if (!armed_) return;
    sigaction(SIGTERM, &oldTerm_, nullptr);
    sigaction(SIGHUP, &oldHup_, nullptr);
    delete notifier_.data();
    for (int& fd : termPipe) {
        ::close(fd);
        fd = -1;
    }
}

}  // namespace zuduze
