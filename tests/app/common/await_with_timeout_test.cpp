/*
 * Tests two ways for a coroutine to stop waiting: SignalOrTimeout, which ends on one of several Qt
 * signals or a time limit, and awaitWithTimeout, which races a task against a limit. Time comes
 * from a fake clock moved by hand, while coroutines resume through the Qt event loop. The tests
 * therefore advance the clock and run events as separate steps, which lets them look at the state
 * in between.
 */
#include "app/common/await_with_timeout.h"
#include "support/fake_clock.h"
#include "support/manual_gate.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

using namespace veloran;
using namespace std::chrono_literals;

namespace {

// Declaring Q_OBJECT in a source file requires the .moc include at the end, which supplies the
// code behind the signals.
class Emitter : public QObject
{
    Q_OBJECT
signals:
    void first();
    void second(int value);
};

// Returns true for a signal and false for the time-out. The resumed flag is set right after the
// await, so a caller can tell whether the coroutine has already gone on.
QCoro::Task<bool> waitFor(
    Emitter* emitter, std::optional<std::chrono::milliseconds> timeout, Clock& clock, bool* resumed)
{
    // A QCoro task runs at once up to its first suspension, so the signals are connected and any
    // timer is started before the caller gets the task back.
    SignalOrTimeout wait(timeout, clock);
    wait.on(emitter, &Emitter::first);
    wait.on(emitter, &Emitter::second);
    const bool signalled = co_await wait;
    *resumed = true;
    co_return signalled;
}

TEST(SignalOrTimeout, EndsOnTheFirstSignalOrTheTimeoutAndResumesFromItsOwnEvent)
{
    struct Case
    {
        const char* name;
        std::optional<std::chrono::milliseconds> timeout;
        // What happens while the coroutine waits; the clock is the wait's.
        std::function<void(Emitter&, test::FakeClock&)> meanwhile;
        bool signalled;
    };
    const Case cases[] = {
        {"a signal without arguments", 100ms, [](Emitter& e, auto&) { emit e.first(); }, true},
        {"a signal with arguments", 100ms, [](Emitter& e, auto&) { emit e.second(7); }, true},
        {"the time-out", 100ms,
            [](auto&, test::FakeClock& clock) {
                clock.advance(99ms);
                // Running events at 99 ms gives a premature time-out the chance to resume the
                // coroutine, which the resumed check would then catch.
                QCoreApplication::processEvents();
                clock.advance(1ms);
            },
            false},
        {"a signal just before the time-out", 100ms,
            [](Emitter& e, test::FakeClock& clock) {
                clock.advance(99ms);
                emit e.first();
                // The limit passes before any event has run, yet the signal has already settled
                // the result, which must stay true.
                clock.advance(1ms);
            },
            true},
        {"no time-out, a signal much later", std::nullopt,
            [](Emitter& e, test::FakeClock& clock) {
                clock.advance(24h);
                emit e.second(1);
            },
            true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakeClock clock;
        auto emitter = std::make_unique<Emitter>();
        bool resumed = false;
        std::optional<bool> signalled;
        auto task = waitFor(emitter.get(), c.timeout, clock, &resumed).then([&](bool value) {
            signalled = value;
        });
        // Without a time-out no timer may be started at all.
        EXPECT_EQ(clock.activeTimerCount(), c.timeout ? 1 : 0);

        c.meanwhile(*emitter, clock);
        // Never inside the emission or the timer's call: the sender may go once it has.
        EXPECT_FALSE(resumed);
        // The sender is destroyed while the resumption is still pending, so finishing the wait
        // must not touch it.
        emitter.reset();
        ASSERT_TRUE(test::waitFor([&] { return signalled.has_value(); }, 10000));
        EXPECT_EQ(*signalled, c.signalled);
        EXPECT_EQ(clock.activeTimerCount(), 0);
    }
}

TEST(SignalOrTimeout, LaterSignalsAndTheTimeoutAreIgnoredOnceItEnded)
{
    test::FakeClock clock;
    Emitter emitter;
    bool resumed = false;
    int ended = 0;
    auto task = waitFor(&emitter, 20ms, clock, &resumed).then([&](bool signalled) {
        EXPECT_TRUE(signalled);
        ++ended;
    });
    // The first emission ends the wait; the next two arrive before the coroutine has resumed and
    // must not end it again.
    emit emitter.first();
    emit emitter.second(2);
    emit emitter.first();
    ASSERT_TRUE(test::waitFor([&] { return ended == 1; }, 10000));
    // Goes far past the 20 ms limit, so a timer left running would fire now.
    clock.advance(1h);
    emit emitter.second(3);
    QCoreApplication::processEvents();
    EXPECT_EQ(ended, 1);
}

// The gate lets the test choose when the task ends, and fail selects an exception instead of the
// value.
QCoro::Task<int> answerWhenOpened(test::ManualGate& gate, bool fail)
{
    co_await gate.wait();
    if (fail)
        throw std::runtime_error("broken");
    co_return 42;
}

// Folds the three endings into one string: the value as text, "none" for an empty optional, or the
// exception's message. The outcome stays unset while the race is open.
QCoro::Task<> raceAnswer(
    test::ManualGate& gate, bool fail, Clock& clock, std::optional<std::string>* outcome)
{
    try {
        auto raced = awaitWithTimeout(answerWhenOpened(gate, fail), 50ms, clock);
        const std::optional<int> value = co_await std::move(raced);
        *outcome = value ? std::to_string(*value) : "none";
    } catch (const std::exception& error) {
        *outcome = error.what();
    }
}

TEST(AwaitWithTimeout, GivesTheValueTheFailureOrNothingAfterTheTimeout)
{
    struct Case
    {
        const char* name;
        bool openBeforeTimeout;
        bool fail;
        const char* outcome; // "42", "broken" or "none"
    };
    const Case cases[] = {
        {"answers in time", true, false, "42"},
        {"fails in time", true, true, "broken"},
        {"answers too late", false, false, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakeClock clock;
        test::ManualGate gate;
        std::optional<std::string> outcome;
        auto task = raceAnswer(gate, c.fail, clock, &outcome);
        // One millisecond short of the 50 ms limit nothing may be decided; the late row then adds
        // that last millisecond instead of opening the gate.
        clock.advance(49ms);
        QCoreApplication::processEvents();
        EXPECT_FALSE(outcome);
        if (c.openBeforeTimeout)
            gate.open();
        else
            clock.advance(1ms);
        ASSERT_TRUE(test::waitFor([&] { return outcome.has_value(); }, 10000));
        EXPECT_EQ(*outcome, c.outcome);
        // The abandoned task still ends, and what it gives is dropped.
        gate.open();
        // Lets the late task run to its end, where it could wrongly replace "none" with "42".
        QCoreApplication::processEvents();
        EXPECT_EQ(*outcome, c.outcome);
        EXPECT_EQ(clock.activeTimerCount(), 0);
    }
}

} // namespace

#include "await_with_timeout_test.moc"
