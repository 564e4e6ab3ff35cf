// Single instance over QLockFile and QLocalServer.
#include "app/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <unistd.h>

namespace zuduze {

QString SingleInstance::KeyFor(const QString& programDir) {
    // The user id, not $USER: su and sudo may leave the name of another user.
    const QByteArray user = QByteArray::number(static_cast<qulonglong>(::getuid()));
    const QByteArray h = QCryptographicHash::hash(user + '\0' + QDir(programDir).canonicalPath().toUtf8(),
                                                  QCryptographicHash::Sha1)
                             .toHex()
                             .left(16);
    return QStringLiteral("zuduze-") + QString::fromLatin1(h);
}

SingleInstance::SingleInstance(const QString& key) : key_(key) {}

SingleInstance::~SingleInstance() { Release(); }

void SingleInstance::Release() {
    if (server_) server_->close();
    server_.reset();
    if (lock_) lock_->unlock();
    lock_.reset();
}

bool SingleInstance::Acquire() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    lock_ = std::make_unique<QLockFile>(dir + QLatin1Char('/') + key_ + QStringLiteral(".lock"));
    // A lock left by a killed process is taken over (its owner no longer runs).
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(100)) {
        server_ = std::make_unique<QLocalServer>();
        QLocalServer::removeServer(key_);
        server_->setSocketOptions(QLocalServer::UserAccessOption);
        connect(server_.get(), &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* s = server_->nextPendingConnection()) {
                connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
                s->disconnectFromServer();
                if (onActivate) onActivate();
            }
        });
        server_->listen(key_);
        return true;
    }
    // The first copy may still be starting: retry the socket for a moment.
    for (int attempt = 0; attempt < 20; ++attempt) {
        QLocalSocket s;
        s.connectToServer(key_);
        if (s.waitForConnected(200)) {
            s.write("activate\n");
            s.waitForBytesWritten(200);
            s.disconnectFromServer();
            return false;
        }
        QThread::msleep(100);
    }
    return false;
}

}  // namespace zuduze
