#pragma once

#include "support/wait.h"

#include <QTest>
#include <gtest/gtest.h>
#include <optional>
#include <qcoro/qcorotask.h>

namespace veloran::test {

// Runs the event loop until the task finishes (tests only; the application never nests
// event loops). Fails the test after the limit.
template<class T> T awaitTask(QCoro::Task<T> task, int timeoutMs = waitLimitMs)
{
    std::optional<T> result;
    bool done = false;
    task.then([&](T value) {
        result = std::move(value);
        done = true;
    });
    EXPECT_TRUE(waitFor([&] { return done; }, timeoutMs)) << "task timed out";
    if (!result)
        throw std::runtime_error("task did not finish");
    return std::move(*result);
}

inline void awaitTask(QCoro::Task<> task, int timeoutMs = waitLimitMs)
{
    bool done = false;
    task.then([&]() { done = true; });
    EXPECT_TRUE(waitFor([&] { return done; }, timeoutMs)) << "task timed out";
}

} // namespace veloran::test
