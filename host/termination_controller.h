#pragma once

#include "host/host_export.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <functional>
#include <qcoro/qcorotask.h>

namespace veloran {

// Runs every termination request through the application's exit gate. Requests made while
// one is running join it; a gate that has not answered when the watchdog fires counts as
// allowing the exit, so a hung listener cannot keep the process alive.
class VELORAN_HOST_EXPORT TerminationController : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultWatchdog {5000};

    // `terminate` runs once the exit is allowed.
    explicit TerminationController(std::function<void()> terminate,
        std::chrono::milliseconds watchdog = defaultWatchdog, QObject* parent = nullptr);

    void requestTermination();

    bool isRunning() const { return m_running; }
    // True once an exit was allowed; the process is then on its way out.
    bool isTerminationGranted() const { return m_granted; }

signals:
    // The exit listener answered no; the application keeps running.
    void terminationRefused();

private:
    static QCoro::Task<> runGate(QPointer<TerminationController> self, quint64 attempt);
    void finish(quint64 attempt, bool allowed);

    std::function<void()> m_terminate;
    QTimer m_watchdog;
    quint64 m_attempt = 0;
    bool m_running = false;
    bool m_granted = false;
};

} // namespace veloran
