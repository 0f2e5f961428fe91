#pragma once

#include "host/host_export.h"

#include <QList>
#include <QObject>
#include <csignal>
#include <memory>

class QSocketNotifier;

namespace veloran {

// Turns SIGTERM and SIGINT into a queued Qt signal: the handler only writes the signal
// number to a pipe, and a socket notifier reads it on the event loop. One watcher at a
// time; destroying it restores the previous handlers.
class VELORAN_HOST_EXPORT UnixSignalWatcher : public QObject
{
    Q_OBJECT
public:
    explicit UnixSignalWatcher(
        QList<int> signalNumbers = {SIGTERM, SIGINT}, QObject* parent = nullptr);
    ~UnixSignalWatcher() override;

    bool isActive() const { return m_notifier != nullptr; }

signals:
    void signalReceived(int signalNumber);

private:
    void readPipe();

    QList<int> m_signals;
    std::unique_ptr<struct sigaction[]> m_previous;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace veloran
