#pragma once

#include "engine/signal_awaiter.h"

#include <QObject>
#include <qcoro/qcorotask.h>

namespace veloran::test {

// A point where a fake (a feed, a listener) waits until the test opens it, so a test decides
// when an answer arrives instead of sleeping.
class ManualGate : public QObject
{
    Q_OBJECT

public:
    // Completes when open() is called; at once when it already was.
    QCoro::Task<> wait()
    {
        if (!m_open) {
            SignalAwaiter opened;
            opened.on(this, &ManualGate::opened);
            co_await opened;
        }
    }

    void open()
    {
        m_open = true;
        emit opened();
    }

    bool isOpen() const { return m_open; }

signals:
    void opened();

private:
    bool m_open = false;
};

} // namespace veloran::test
