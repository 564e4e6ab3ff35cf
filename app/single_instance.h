// One running copy per user and program directory: a lock file plus a local
// socket over which a second start asks the first to show its window.
#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace zuduze {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // key: something unique to the user and the program directory.
    explicit SingleInstance(const QString& key);
    ~SingleInstance() override;

    // True when this is the first copy; otherwise the first was asked to activate.
    bool Acquire();
    // Gives up the lock and the socket; the process ends without destructors,
    // and a lock left behind makes every later start take the stale-lock path.
    void Release();
    // Called in the first copy when a later one starts.
    std::function<void()> onActivate;

    static QString KeyFor(const QString& programDir);

private:
    QString key_;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<QLocalServer> server_;
};

}  // namespace zuduze
