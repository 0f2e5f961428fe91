#include "engine/exit_gate.h"
#include "host/termination_controller.h"
#include "host/unix_signal_watcher.h"
#include "support/manual_gate.h"
#include "support/wait.h"

#include <QSignalSpy>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace veloran;
using namespace std::chrono_literals;

namespace {

// A watchdog that never fires within a case: what ends these cases is the listener's answer
// alone, however long a loaded machine takes to deliver it.
constexpr auto noWatchdog = std::chrono::hours(1);

// A listener's answer that the test gives by hand: the listener waits until open() and then
// answers (or throws).
class HeldAnswer
{
public:
    QCoro::Task<bool> answer(bool allowed, bool throws = false)
    {
        co_await m_gate.wait();
        ++m_answered;
        if (throws)
            throw std::runtime_error("listener failed");
        co_return allowed;
    }
    void open() { m_gate.open(); }
    int answered() const { return m_answered; }

private:
    test::ManualGate m_gate;
    int m_answered = 0;
};

class TerminationControllerTest : public ::testing::Test
{
protected:
    ~TerminationControllerTest() override { ExitGate::instance().setListener({}); }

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
        bool allows;
        bool throws;
        bool terminates;
    };
    const Case cases[] = {
        {"allows", true, false, true},
        {"refuses", false, false, false},
        // A broken listener must not trap the user.
        {"throws", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        listenerCalls = 0;
        terminations = 0;
        HeldAnswer held;
        listen([&] { return held.answer(c.allows, c.throws); });
        TerminationController controller([this] { ++terminations; }, noWatchdog);
        QSignalSpy refused(&controller, &TerminationController::terminationRefused);

        controller.requestTermination();
        controller.requestTermination(); // joins the running one
        EXPECT_TRUE(controller.isRunning());
        EXPECT_EQ(terminations, 0) << "nothing ends before the listener answers";
        held.open();
        ASSERT_TRUE(test::waitFor([&] { return !controller.isRunning(); }, 10000));

        EXPECT_EQ(listenerCalls, 1);
        EXPECT_EQ(held.answered(), 1);
        EXPECT_EQ(terminations, c.terminates ? 1 : 0);
        EXPECT_EQ(controller.isTerminationGranted(), c.terminates);
        EXPECT_EQ(refused.count(), c.terminates ? 0 : 1);
    }
}

TEST_F(TerminationControllerTest, RefusedExitCanBeRequestedAgain)
{
    bool allow = false;
    HeldAnswer held;
    ExitGate::instance().setListener([&] {
        ++listenerCalls;
        held.open();
        return held.answer(allow);
    });
    TerminationController controller([this] { ++terminations; }, noWatchdog);
    controller.requestTermination();
    ASSERT_TRUE(test::waitFor([&] { return !controller.isRunning(); }, 10000));
    EXPECT_EQ(terminations, 0);

    allow = true;
    controller.requestTermination();
    ASSERT_TRUE(test::waitFor([&] { return terminations == 1; }, 10000));
    EXPECT_EQ(listenerCalls, 2);

    // Once granted, further requests do not run the listener again (it would run at once).
    controller.requestTermination();
    EXPECT_EQ(listenerCalls, 2);
    EXPECT_FALSE(controller.isRunning());
    EXPECT_EQ(terminations, 1);
}

TEST_F(TerminationControllerTest, WatchdogEndsAHangingListenerAndIgnoresItsLateAnswer)
{
    HeldAnswer held;
    listen([&] { return held.answer(false); });
    TerminationController controller([this] { ++terminations; }, 100ms);
    QSignalSpy refused(&controller, &TerminationController::terminationRefused);

    controller.requestTermination();
    EXPECT_EQ(terminations, 0);
    EXPECT_TRUE(controller.isRunning());
    ASSERT_TRUE(test::waitFor([&] { return terminations == 1; }, 10000));
    EXPECT_TRUE(controller.isTerminationGranted());
    EXPECT_EQ(held.answered(), 0) << "the watchdog, not the listener, let the process go";

    // The listener's late "no" arrives after the watchdog already let the process go.
    held.open();
    ASSERT_TRUE(test::waitFor([&] { return held.answered() == 1; }, 10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(terminations, 1);
    EXPECT_EQ(refused.count(), 0);
}

TEST_F(TerminationControllerTest, WithoutListenerTheExitIsAllowed)
{
    TerminationController controller([this] { ++terminations; }, noWatchdog);
    controller.requestTermination();
    ASSERT_TRUE(test::waitFor([&] { return terminations == 1; }, 10000));
}

TEST(UnixSignalWatcher, DeliversTerminationSignalsOnTheEventLoop)
{
    UnixSignalWatcher watcher;
    ASSERT_TRUE(watcher.isActive());
    QSignalSpy received(&watcher, &UnixSignalWatcher::signalReceived);

    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_EQ(::raise(SIGINT), 0);
    // Nothing is delivered from inside the signal handler.
    EXPECT_EQ(received.count(), 0);
    ASSERT_TRUE(test::waitFor([&] { return received.count() == 2; }, 10000));
    EXPECT_EQ(received.at(0).at(0).toInt(), SIGTERM);
    EXPECT_EQ(received.at(1).at(0).toInt(), SIGINT);

    // A second watcher would steal the pipe; it stays inactive instead.
    UnixSignalWatcher second;
    EXPECT_FALSE(second.isActive());
}

TEST(UnixSignalWatcher, RestoresThePreviousHandlers)
{
    struct sigaction before = {};
    ::sigaction(SIGTERM, nullptr, &before);
    {
        UnixSignalWatcher watcher;
        struct sigaction during = {};
        ::sigaction(SIGTERM, nullptr, &during);
        EXPECT_NE(during.sa_handler, before.sa_handler);
    }
    struct sigaction after = {};
    ::sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);

    // A new watcher works after the old one is gone.
    UnixSignalWatcher again;
    EXPECT_TRUE(again.isActive());
}
