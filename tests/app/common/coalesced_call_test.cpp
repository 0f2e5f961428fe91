/*
 * Checks that a CoalescedCall folds several schedule() requests into one later run of its
 * callback, and that a cancel, or the end of the call or its context, leaves nothing to run. The
 * tests ask for a run, let runPostedCalls() deliver what was posted, then compare a counter that
 * the callback raises. The counter therefore has to outlive the call that refers to it.
 */
#include "app/common/coalesced_call.h"
#include "support/posted_calls.h"

#include <QObject>
#include <gtest/gtest.h>
#include <memory>

namespace veloran {
namespace {

using test::runPostedCalls;

TEST(CoalescedCall, RunsOnceAfterTheCurrentEventForAnyNumberOfRequests)
{
    struct Case
    {
        int requests;
        bool cancelAfter;
        int expectedRuns;
    };
    const Case cases[] = {{0, false, 0}, {1, false, 1}, {5, false, 1}, {3, true, 0}};
    for (const Case& c : cases) {
        // Declared before the call that is given its address, so the call is destroyed first.
        QObject context;
        int runs = 0;
        CoalescedCall call(&context, [&runs] { ++runs; });
        for (int i = 0; i < c.requests; ++i)
            call.schedule();
        EXPECT_EQ(runs, 0) << "never inside the caller's own event";
        EXPECT_EQ(call.isScheduled(), c.requests > 0);
        if (c.cancelAfter)
            call.cancel();
        runPostedCalls();
        EXPECT_EQ(runs, c.expectedRuns) << c.requests << " requests, cancel " << c.cancelAfter;
        // The pending state has to end after a cancel as well as after a run.
        EXPECT_FALSE(call.isScheduled());
    }
}

TEST(CoalescedCall, ARequestDuringTheRunQueuesTheNextOne)
{
    QObject context;
    int runs = 0;
    // Created empty so that the callback can capture the pointer by reference and reach the very
    // call that is running it.
    std::unique_ptr<CoalescedCall> call;
    call = std::make_unique<CoalescedCall>(&context, [&] {
        if (++runs == 1)
            call->schedule();
    });
    call->schedule();
    runPostedCalls();
    // The second drain leaves room for the request made during the first run; the second run asks
    // for nothing, as runs is then 2.
    runPostedCalls();
    EXPECT_EQ(runs, 2);
}

TEST(CoalescedCall, NothingRunsOnceTheContextOrTheCallIsGone)
{
    int runs = 0;
    auto context = std::make_unique<QObject>();
    auto call = std::make_unique<CoalescedCall>(context.get(), [&runs] { ++runs; });
    call->schedule();
    context.reset();
    runPostedCalls();
    EXPECT_EQ(runs, 0);

    // Nor once the call itself is gone while its context lives on.
    QObject livingContext;
    call = std::make_unique<CoalescedCall>(&livingContext, [&runs] { ++runs; });
    call->schedule();
    call.reset();
    runPostedCalls();
    EXPECT_EQ(runs, 0);

    // A call whose context died before it was asked for stays quiet as well.
    auto orphanContext = std::make_unique<QObject>();
    CoalescedCall orphan(orphanContext.get(), [&runs] { ++runs; });
    orphanContext.reset();
    orphan.schedule();
    runPostedCalls();
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(orphan.isScheduled());
}

} // namespace
} // namespace veloran
