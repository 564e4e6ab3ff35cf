// One running copy per user and program directory: a lock file plus a local
// socket, both in the user's private runtime folder, over which a second
// start asks the first to show its window.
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
    // key: something unique to the user and the program directory; dir: the
    // user's private runtime folder ("" when there is none: Acquire fails).
    SingleInstance(const QString& key, const QString& dir);
    ~SingleInstance() override;

    enum class Start { First, Activated, Failed };
    // First: this is the first copy. Activated: the first was asked to show
    // itself. Failed: Error() says why no lock could be taken.
    Start Acquire();
    QString Error() const { return error_; }
    // Closes the socket and drops the lock, removing both files; every exit
    // calls it (the process ends without destructors).
    void Release();
    // Called in the first copy when a later one starts.
    std::function<void()> onActivate;

    QString LockPath() const;
    QString SocketPath() const;
    static QString KeyFor(const QString& programDir);

private:
    QString key_, dir_, error_;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<QLocalServer> server_;
};

}  // namespace zuduze
