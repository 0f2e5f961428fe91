#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

namespace veloran::test {

// The sanitizer build runs several times slower, on a machine that runs other tests beside.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
inline constexpr int sanitizerSlowdown = 2;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
inline constexpr int sanitizerSlowdown = 2;
#else
inline constexpr int sanitizerSlowdown = 1;
#endif
#else
inline constexpr int sanitizerSlowdown = 1;
#endif

// How long a test waits for an end state before it fails. Generous: a passing wait returns as
// soon as the state holds, so only a failing one ever takes this long.
inline constexpr int waitLimitMs = 60000 * sanitizerSlowdown;
// For what takes the engines long on a busy machine: the web engine's first page of a process,
// the text of a whole document.
inline constexpr int longWaitLimitMs = 3 * waitLimitMs;

// Runs the event loop until `done()` holds or `limitMs` has passed; answers whether it holds.
// It sleeps only while no event is pending and wakes for every event, so a state that an event
// brings is seen at once; a short timer wakes it for states other threads change without one.
template<class Predicate> [[nodiscard]] bool waitFor(Predicate done, int limitMs = waitLimitMs)
{
    if (done())
        return true;
    const QDeadlineTimer deadline(limitMs, Qt::PreciseTimer);
    QTimer wake;
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(2);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        // Outside any event loop nothing else delivers the objects deleted later.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (done())
            return true;
    }
    return done();
}

} // namespace veloran::test
