// A window timer as the program sees it: Enabled and a fixed interval; the
// handler runs on each tick. Tests may call Tick() instead of waiting.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

namespace zuduze {

class Timer : public QObject {
    Q_OBJECT
public:
    Timer(int intervalMs, std::function<void()> handler, QObject* parent = nullptr);
    bool Enabled() const { return enabled_; }
    // Enabling a running timer leaves it as it is; disabling stops it.
    void SetEnabled(bool on);
    int Interval() const { return interval_; }
    // Runs the handler as the timer would.
    void Tick();

private:
    QTimer timer_;
    int interval_;
    bool enabled_ = false;
    std::function<void()> handler_;
};

}  // namespace zuduze
