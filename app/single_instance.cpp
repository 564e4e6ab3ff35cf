// Single instance over QLockFile and QLocalServer.
#include "app/single_instance.h"

#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace zuduze {

namespace {

// QLockFile tells only "unknown error": a trial write of a lock's size in the
// same folder names the system's reason (a full disk, no write access).
QString WhyNoFileIn(const QString& dir) {
    QByteArray name = QFile::encodeName(dir) + "/.zuduze-probe-XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return QString::fromLocal8Bit(std::strerror(errno));
    const char block[256] = {};
    const bool written = ::write(fd, block, sizeof block) == static_cast<ssize_t>(sizeof block);
    const int err = errno;
    ::close(fd);
    ::unlink(name.constData());
    return written ? QStringLiteral("errore sconosciuto") : QString::fromLocal8Bit(std::strerror(err));
}

}  // namespace

QString SingleInstance::KeyFor(const QString& programDir) {
    // The user id, not $USER: su and sudo may leave the name of another user.
    const QByteArray user = QByteArray::number(static_cast<qulonglong>(::getuid()));
    const QByteArray h = QCryptographicHash::hash(user + '\0' + QDir(programDir).canonicalPath().toUtf8(),
                                                  QCryptographicHash::Sha1)
                             .toHex()
                             .left(16);
    return QStringLiteral("zuduze-") + QString::fromLatin1(h);
}

SingleInstance::SingleInstance(const QString& key, const QString& dir) : key_(key), dir_(dir) {}

SingleInstance::~SingleInstance() { Release(); }

QString SingleInstance::LockPath() const { return dir_ + QLatin1Char('/') + key_ + QStringLiteral(".lock"); }

QString SingleInstance::SocketPath() const { return dir_ + QLatin1Char('/') + key_; }

void SingleInstance::Release() {
    if (server_) {
        server_->close();  // removes the socket file
        server_.reset();
    }
    if (lock_) {
        lock_->unlock();  // no-op when not held
        lock_.reset();
    }
}

SingleInstance::Start SingleInstance::Acquire() {
    if (dir_.isEmpty()) {
        error_ = QStringLiteral("nessuna cartella privata per il blocco");
        return Start::Failed;
    }
    lock_ = std::make_unique<QLockFile>(LockPath());
    // A lock left by a killed process is taken over (its owner no longer runs).
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(100)) {
        server_ = std::make_unique<QLocalServer>();
        // A socket left by a killed first copy.
        QLocalServer::removeServer(SocketPath());
        server_->setSocketOptions(QLocalServer::UserAccessOption);
        connect(server_.get(), &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* s = server_->nextPendingConnection()) {
                connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
                s->disconnectFromServer();
                if (onActivate) onActivate();
            }
        });
        // Without the socket a later copy cannot reach this one; it says so then.
        server_->listen(SocketPath());
        return Start::First;
    }
    // Something that is no lock file in the lock's place would read as a
    // copy that never answers.
    const QFileInfo lockInfo(LockPath());
    if (lock_->error() == QLockFile::LockFailedError && (lockInfo.isSymLink() || !lockInfo.isFile())) {
        error_ = QStringLiteral("impossibile creare il file di blocco %1: al suo posto c'e' qualcosa che non e' un file").arg(LockPath());
        lock_.reset();
        return Start::Failed;
    }
    if (lock_->error() != QLockFile::LockFailedError) {
        error_ = QStringLiteral("impossibile creare il file di blocco %1: %2").arg(LockPath(), WhyNoFileIn(dir_));
        lock_.reset();
        return Start::Failed;
    }
    // The first copy may still be starting: retry the socket for a moment.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 3000) {
        QLocalSocket s;
        s.connectToServer(SocketPath());
        if (s.waitForConnected(200)) {
            s.write("activate\n");
            s.waitForBytesWritten(200);
            s.disconnectFromServer();
            lock_.reset();
            return Start::Activated;
        }
        QThread::msleep(100);
    }
    error_ = QStringLiteral("un'altra copia del programma e' in esecuzione ma non risponde (%1)").arg(SocketPath());
    lock_.reset();
    return Start::Failed;
}

}  // namespace zuduze
