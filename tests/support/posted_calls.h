#pragma once

#include "support/wait.h"

#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace veloran::test {

// Runs the event loop until a call posted now has run. Calls are delivered in the order they
// were posted, so everything queued before it (channel deliveries, deferred refreshes) has
// run too: "nothing happened" can be asserted without waiting for a while.
inline void runPostedCalls()
{
    bool reached = false;
    QTimer::singleShot(0, [&reached] { reached = true; });
    ASSERT_TRUE(waitFor([&] { return reached; }, 5000)) << "the event loop is stuck";
}

} // namespace veloran::test
