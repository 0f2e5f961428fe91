#include "engine/signal_awaiter.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

using namespace veloran;
using namespace std::chrono_literals;

namespace {

class Sender : public QObject
{
    Q_OBJECT
signals:
    void pinged(int value);
    void other();
};

// What waits: the object whose work the coroutine continues, gone when the screen closes.
struct Owner
{
    int continued = 0;
};

QCoro::Task<bool> continueAfterPing(std::weak_ptr<Owner> owner, Sender* sender, int* resumed,
    std::chrono::milliseconds timeout = -1ms)
{
    SignalAwaiter pinged;
    pinged.on(sender, &Sender::pinged).on(sender, &Sender::other);
    if (timeout >= 0ms)
        pinged.expireAfter(timeout);
    const bool signalled = co_await pinged;
    ++*resumed;
    if (const auto live = owner.lock())
        ++live->continued;
    co_return signalled;
}

// The sender emits twice in one turn and the owner goes between the emissions: the coroutine
// continues once and nothing reaches the finished wait, also when both deliveries are queued
// (a sender on another thread).
TEST(SignalAwaiter, RepeatedAndLateEmissionsReachNothingOnceTheWaitEnded)
{
    for (const bool queued : {false, true}) {
        SCOPED_TRACE(queued ? "queued" : "direct");
        QThread thread;
        Sender sender;
        if (queued) {
            sender.moveToThread(&thread);
            thread.start();
        }
        auto owner = std::make_shared<Owner>();
        int resumed = 0;
        std::optional<bool> signalled;
        auto task = continueAfterPing(owner, &sender, &resumed).then([&](bool value) {
            signalled = value;
        });
        const auto emitTwice = [&] {
            emit sender.pinged(1);
            owner.reset();
            emit sender.pinged(2);
            emit sender.other();
        };
        if (queued) {
            QMetaObject::invokeMethod(&sender, emitTwice, Qt::BlockingQueuedConnection);
        } else {
            emitTwice();
            EXPECT_EQ(resumed, 0) << "never inside the emission";
        }
        ASSERT_TRUE(test::waitFor([&] { return signalled.has_value(); }));
        EXPECT_TRUE(*signalled);
        // Whatever is still queued is delivered now, and finds nothing.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        emit sender.pinged(3);
        QCoreApplication::processEvents();
        EXPECT_EQ(resumed, 1);
        if (queued) {
            thread.quit();
            thread.wait();
        }
    }
}

// A wait that ends by its time-out ignores the signal that comes later; one whose signal
// came first ignores its time-out.
TEST(SignalAwaiter, EndsOnTheFirstOfSignalAndTimeOut)
{
    for (const bool timesOut : {true, false}) {
        SCOPED_TRACE(timesOut ? "time-out first" : "signal first");
        Sender sender;
        const auto owner = std::make_shared<Owner>();
        int resumed = 0;
        std::optional<bool> signalled;
        auto task = continueAfterPing(owner, &sender, &resumed, timesOut ? 1ms : 1h)
                        .then([&](bool value) { signalled = value; });
        if (!timesOut)
            emit sender.other();
        ASSERT_TRUE(test::waitFor([&] { return signalled.has_value(); }));
        EXPECT_EQ(*signalled, !timesOut);
        emit sender.pinged(4);
        QCoreApplication::processEvents();
        EXPECT_EQ(resumed, 1);
        EXPECT_EQ(owner->continued, 1);
    }
}

QCoro::Task<bool> waitWithExpiry(Sender* sender, std::function<void()>* expiry, int* resumed)
{
    SignalAwaiter wait;
    wait.on(sender, &Sender::other);
    *expiry = wait.expiry();
    const bool came = co_await wait;
    ++*resumed;
    co_return came;
}

// Copies share the wait, and a signal before the suspension ends it at once; the expiry of
// another clock ends a wait like a time-out, and does nothing after its end.
TEST(SignalAwaiter, CopiesShareTheWaitAndExpiryEndsIt)
{
    Sender sender;
    {
        SignalAwaiter early;
        early.on(&sender, &Sender::other);
        SignalAwaiter copy = early;
        emit sender.other();
        EXPECT_TRUE(copy.await_ready()) << "the copies share one wait";
        EXPECT_TRUE(copy.await_resume());
    }
    emit sender.other();
    QCoreApplication::processEvents();

    std::function<void()> expire;
    int resumed = 0;
    std::optional<bool> signalled;
    auto task
        = waitWithExpiry(&sender, &expire, &resumed).then([&](bool value) { signalled = value; });
    expire();
    ASSERT_TRUE(test::waitFor([&] { return signalled.has_value(); }));
    EXPECT_FALSE(*signalled);
    expire();
    emit sender.other();
    QCoreApplication::processEvents();
    EXPECT_EQ(resumed, 1);
}

} // namespace

#include "signal_awaiter_test.moc"
