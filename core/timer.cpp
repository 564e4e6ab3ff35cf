// Window timers over QTimer.
#include "core/timer.h"

namespace zuduze {

Timer::Timer(int intervalMs, std::function<void()> handler, QObject* parent)
    : QObject(parent), interval_(intervalMs), handler_(std::move(handler)) {
    timer_.setInterval(intervalMs);
    timer_.setTimerType(intervalMs < 100 ? Qt::PreciseTimer : Qt::CoarseTimer);
    connect(&timer_, &QTimer::timeout, this, &Timer::Tick);
}

void Timer::SetEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    if (on)
        timer_.start();
    else
        timer_.stop();
}

void Timer::Tick() {
    if (handler_) handler_();
}

}  // namespace zuduze
