#include "host/single_instance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <unistd.h>

namespace veloran {

namespace {

const QByteArray activateMessage = QByteArrayLiteral("activate\n");
const QByteArray doneMessage = QByteArrayLiteral("done\n");
constexpr qint64 messageLimit = 64;

} // namespace

SingleInstance::SingleInstance(QString dataFolder, QObject* parent)
    : QObject(parent)
    , m_dataFolder(std::move(dataFolder))
{ }

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
    if (m_lock)
        m_lock->unlock();
}

QString SingleInstance::defaultDataFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("com.corvessa.veloran"));
}

QString SingleInstance::lockPath() const
{
    return QDir(m_dataFolder).filePath(QStringLiteral("instance.lock"));
}

QString SingleInstance::socketPath() const
{
    // A socket path is limited to about 100 bytes: the folder's digest names it, in the user's
    // runtime folder when there is one.
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::tempPath();
    const QByteArray digest = QCryptographicHash::hash(
        QFileInfo(m_dataFolder).absoluteFilePath().toUtf8(), QCryptographicHash::Sha256)
                                  .toHex()
                                  .left(24);
    return QDir(folder).filePath(
        QStringLiteral("veloran-%1-%2.socket").arg(::getuid()).arg(QString::fromLatin1(digest)));
}

SingleInstance::Role SingleInstance::claim(std::chrono::milliseconds limit)
{
    QDir().mkpath(m_dataFolder);
    m_lock = std::make_unique<QLockFile>(lockPath());
    // Never stale by age: a lock is free only when its owner's process is gone.
    m_lock->setStaleLockTime(0);
    const QDeadlineTimer deadline(limit);
    for (;;) {
        if (m_lock->tryLock(0)) {
            if (listen())
                return Role::first;
            // Without a socket a later start cannot reach this one; it still runs alone.
            qWarning("Veloran: cannot listen on %s: %s", qUtf8Printable(socketPath()),
                qUtf8Printable(m_server ? m_server->errorString() : QString()));
            return Role::first;
        }
        if (m_lock->error() != QLockFile::LockFailedError) {
            // No lock can be taken at all (the folder refuses writes): run rather than refuse.
            qWarning("Veloran: cannot take the lock %s", qUtf8Printable(lockPath()));
            return Role::first;
        }
        const auto left = std::chrono::milliseconds(std::max<qint64>(deadline.remainingTime(), 0));
        if (askToActivate(left))
            return Role::handedOver;
        if (deadline.hasExpired())
            return Role::unanswered;
        // The holder took the lock but is not listening yet, or has just ended.
        QThread::msleep(50);
    }
}

bool SingleInstance::listen()
{
    const QString path = socketPath();
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_server->setMaxPendingConnections(8);
    // What sits under the name was left by a run that ended without closing it: the lock
    // says no other one is running.
    QLocalServer::removeServer(path);
    if (!m_server->listen(path))
        return false;
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->canReadLine()) {
                    // A caller that sends no line of a few bytes is not one of ours.
                    if (socket->bytesAvailable() > messageLimit)
                        socket->abort();
                    return;
                }
                const QByteArray line = socket->readLine(messageLimit);
                if (line == activateMessage)
                    emit activationRequested();
                socket->write(doneMessage);
                socket->disconnectFromServer();
            });
        }
    });
    return true;
}

bool SingleInstance::askToActivate(std::chrono::milliseconds limit) const
{
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    const QDeadlineTimer deadline(limit);
    if (!socket.waitForConnected(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0))))
        return false;
    socket.write(activateMessage);
    if (!socket.waitForBytesWritten(
            static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0))))
        return false;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(
                static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0))))
            return false;
    }
    return socket.readLine(messageLimit) == doneMessage;
}

} // namespace veloran
