/*
 * Checks how a request to end the program is settled and how Unix signals reach the event loop.
 * The controller asks the ExitGate's listener, then either calls its termination callback, here a
 * counter, or emits terminationRefused; the time limit passed to it settles the request when the
 * listener does not. The signal tests act on the test process itself, so a watcher must be alive
 * when a signal is raised.
 */
#include "engine/exit_gate.h"
#include "host/termination_controller.h"
#include "host/unix_signal_watcher.h"

#include <QSignalSpy>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>
#include <stdexcept>

using namespace veloran;
using namespace std::chrono_literals;

namespace {

QCoro::Task<bool> answerAfter(std::chrono::milliseconds delay, bool answer)
{
    co_await QCoro::sleepFor(delay);
    co_return answer;
}

// Throws only after suspending, so the exception travels in the task to whoever awaits it and not
// out of the call to the listener.
QCoro::Task<bool> throwAfter(std::chrono::milliseconds delay)
{
    co_await QCoro::sleepFor(delay);
    throw std::runtime_error("listener failed");
}

class TerminationControllerTest : public ::testing::Test
{
protected:
    ~TerminationControllerTest() override { ExitGate::instance().setListener({}); }

    // Counts when the gate asks, not when the answer comes. The stored lambda holds the fixture's
    // pointer, which is why the destructor clears the gate.
    void listen(std::function<QCoro::Task<bool>()> answer)
    {
        ExitGate::instance().setListener([this, answer] {
            ++listenerCalls;
            return answer();
        });
    }

    int listenerCalls = 0;
    int terminations = 0;
};

} // namespace

TEST_F(TerminationControllerTest, ListenerDecidesAndConcurrentRequestsJoin)
{
    struct Case
    {
        const char* name;
        // A function and not a task, because a task's delay starts running as soon as it is made.
        std::function<QCoro::Task<bool>()> answer;
        bool terminates;
    };
    const Case cases[] = {
        {"allows", [] { return answerAfter(20ms, true); }, true},
        {"refuses", [] { return answerAfter(20ms, false); }, false},
        // A broken listener must not trap the user.
        {"throws", [] { return throwAfter(20ms); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        listenerCalls = 0;
        terminations = 0;
        listen(c.answer);
        // A new controller for each case, since a granted one never asks again. The 5 s limit is
        // far beyond the 20 ms answers, so the watchdog plays no part.
        TerminationController controller([this] { ++terminations; }, 5s);
        QSignalSpy refused(&controller, &TerminationController::terminationRefused);

        controller.requestTermination();
        controller.requestTermination(); // joins the running one
        EXPECT_TRUE(controller.isRunning());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !controller.isRunning(); }, 2000));
        // Leaves time for a wrong second termination or refusal to show up before counting.
        QTest::qWait(30);

        EXPECT_EQ(listenerCalls, 1);
        EXPECT_EQ(terminations, c.terminates ? 1 : 0);
        EXPECT_EQ(controller.isTerminationGranted(), c.terminates);
        EXPECT_EQ(refused.count(), c.terminates ? 0 : 1);
    }
}

TEST_F(TerminationControllerTest, RefusedExitCanBeRequestedAgain)
{
    // Captured by reference and read at each request, so changing it below turns the second answer
    // into a yes.
    bool allow = false;
    ExitGate::instance().setListener([&] {
        ++listenerCalls;
        return answerAfter(0ms, allow);
    });
    TerminationController controller([this] { ++terminations; }, 5s);
    controller.requestTermination();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.isRunning(); }, 2000));
    EXPECT_EQ(terminations, 0);

    allow = true;
    controller.requestTermination();
    ASSERT_TRUE(QTest::qWaitFor([&] { return terminations == 1; }, 2000));
    EXPECT_EQ(listenerCalls, 2);

    // Once granted, further requests do not run the listener again.
    controller.requestTermination();
    // The absence of a call cannot be waited for, so a fixed pause gives an unwanted one time to
    // happen.
    QTest::qWait(20);
    EXPECT_EQ(listenerCalls, 2);
    EXPECT_EQ(terminations, 1);
}

TEST_F(TerminationControllerTest, WatchdogEndsAHangingListenerAndIgnoresItsLateAnswer)
{
    // The answer takes 400 ms against a limit of 100 ms: nothing has happened at 50 ms, the
    // watchdog fires at about 100 ms, and the "no" follows some 300 ms later.
    listen([] { return answerAfter(400ms, false); });
    TerminationController controller([this] { ++terminations; }, 100ms);
    QSignalSpy refused(&controller, &TerminationController::terminationRefused);

    controller.requestTermination();
    QTest::qWait(50);
    EXPECT_EQ(terminations, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return terminations == 1; }, 2000));
    EXPECT_TRUE(controller.isTerminationGranted());

    // The listener's late "no" arrives after the watchdog already let the process go.
    QTest::qWait(500);
    EXPECT_EQ(terminations, 1);
    EXPECT_EQ(refused.count(), 0);
}

TEST_F(TerminationControllerTest, WithoutListenerTheExitIsAllowed)
{
    // The limit exceeds the 2 s wait below, so passing shows that the gate itself allowed the exit
    // and not the watchdog.
    TerminationController controller([this] { ++terminations; }, 5s);
    controller.requestTermination();
    ASSERT_TRUE(QTest::qWaitFor([&] { return terminations == 1; }, 2000));
}

TEST(UnixSignalWatcher, DeliversTerminationSignalsOnTheEventLoop)
{
    UnixSignalWatcher watcher;
    ASSERT_TRUE(watcher.isActive());
    QSignalSpy received(&watcher, &UnixSignalWatcher::signalReceived);

    // raise() returns after the handler has run. Without an active watcher, SIGTERM's default
    // action would end the test process.
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_EQ(::raise(SIGINT), 0);
    // Nothing is delivered from inside the signal handler.
    EXPECT_EQ(received.count(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.count() == 2; }, 2000));
    // The signals arrive in the order they were raised, each with its own number.
    EXPECT_EQ(received.at(0).at(0).toInt(), SIGTERM);
    EXPECT_EQ(received.at(1).at(0).toInt(), SIGINT);

    // A second watcher would steal the pipe; it stays inactive instead.
    UnixSignalWatcher second;
    EXPECT_FALSE(second.isActive());
}

TEST(UnixSignalWatcher, RestoresThePreviousHandlers)
{
    // A null new action makes sigaction only report the current one.
    struct sigaction before = {};
    ::sigaction(SIGTERM, nullptr, &before);
    {
        UnixSignalWatcher watcher;
        struct sigaction during = {};
        ::sigaction(SIGTERM, nullptr, &during);
        EXPECT_NE(during.sa_handler, before.sa_handler);
    }
    // The watcher's scope has ended, so its destructor must have put the earlier handler back by
    // now.
    struct sigaction after = {};
    ::sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);

    // A new watcher works after the old one is gone.
    UnixSignalWatcher again;
    EXPECT_TRUE(again.isActive());
}
