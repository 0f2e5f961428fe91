/*
 * Routes errors that nobody caught to one process-wide handler, and prints them to stderr when no
 * handler is set or the handler declines.
 */
#include "engine/async.h"

#include <cstdio>

namespace veloran {

namespace {
// A function-local static exists from its first use, whatever the order of static initialisation.
UncaughtErrorHandler& currentHandler()
{
    static UncaughtErrorHandler handler;
    return handler;
}
} // namespace

UncaughtErrorHandler setUncaughtErrorHandler(UncaughtErrorHandler handler)
{
    UncaughtErrorHandler previous = std::move(currentHandler());
    currentHandler() = std::move(handler);
    return previous;
}

void reportUncaughtError(const QString& error, const QString& stack)
{
    // Calls a copy, so the handler may replace itself while running.
    const UncaughtErrorHandler handler = currentHandler();
    if (handler && handler(error, stack))
        return;
    std::fprintf(
        stderr, "Uncaught error: %s\n%s\n", error.toUtf8().constData(), stack.toUtf8().constData());
}

QString describeException(const std::exception_ptr& error)
{
    try {
        // Rethrowing is how the stored exception's type is reached; the pointer must not be null.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}

} // namespace veloran
