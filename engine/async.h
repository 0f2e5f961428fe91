#pragma once

#include "engine/engine_export.h"

#include <QString>
#include <exception>
#include <functional>
#include <qcoro/qcorotask.h>

namespace veloran {

// The process-wide hook for errors nobody awaited (detached tasks, event handlers,
// callbacks). The handler answers whether it handled the error; the default prints it.
using UncaughtErrorHandler = std::function<bool(const QString& error, const QString& stack)>;

// Installs a handler and returns the one it replaces (possibly empty).
VELORAN_ENGINE_EXPORT UncaughtErrorHandler setUncaughtErrorHandler(UncaughtErrorHandler handler);
VELORAN_ENGINE_EXPORT void reportUncaughtError(const QString& error, const QString& stack = {});
VELORAN_ENGINE_EXPORT QString describeException(const std::exception_ptr& error);

namespace detail {
template<class T> QCoro::Task<> runDetached(QCoro::Task<T> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        reportUncaughtError(describeException(std::current_exception()));
    }
}
} // namespace detail

// A task that has already finished, for functions that answer at once on some paths.
inline QCoro::Task<> readyTask()
{
    co_return;
}
template<class T> QCoro::Task<T> readyTask(T value)
{
    co_return value;
}

// Lets a task run to its end without anyone awaiting it; an exception escaping it goes to
// the uncaught-error hook instead of vanishing.
//
// Coroutine rule for this code base: never write a coroutine lambda with captures (the
// lambda object dies at the first suspension); write a function taking its values as
// parameters, and after every co_await check QPointer guards of the widgets it touches.
template<class T> void detach(QCoro::Task<T>&& task)
{
    detail::runDetached(std::move(task));
}

} // namespace veloran
