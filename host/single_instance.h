#pragma once

#include "host/host_export.h"

#include <QLockFile>
#include <QObject>
#include <chrono>
#include <memory>

class QLocalServer;

namespace veloran {

// One running program per user: the first start holds a lock in the application's data
// folder and listens on a local socket named after that folder; a later start asks it to
// come to the front and ends. A lock left by a run that was killed is taken over (its owner's
// process is gone), and so is the socket file it left.
class VELORAN_HOST_EXPORT SingleInstance : public QObject
{
    Q_OBJECT
public:
    enum class Role {
        first, // this process runs the program
        handedOver, // the running program was asked to come to the front
        unanswered, // a running program holds the lock but never answered
    };

    // `dataFolder` defaults to $XDG_DATA_HOME/com.corvessa.veloran.
    explicit SingleInstance(QString dataFolder = defaultDataFolder(), QObject* parent = nullptr);
    ~SingleInstance() override;

    static QString defaultDataFolder();

    // Takes the lock and starts listening, or hands over to the holder; gives up waiting for
    // an answer after `limit`. Blocks: it runs before the event loop.
    Role claim(std::chrono::milliseconds limit = std::chrono::milliseconds(10000));

    QString lockPath() const;
    QString socketPath() const;

signals:
    // Another start asked this one to come to the front.
    void activationRequested();

private:
    bool listen();
    bool askToActivate(std::chrono::milliseconds limit) const;

    QString m_dataFolder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};

} // namespace veloran
