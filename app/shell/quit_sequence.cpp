/*
 * Awaits quit steps in turn inside a coroutine that owns them.
 */
#include "app/shell/quit_sequence.h"

#include "app/log/debug_print.h"
#include "engine/async.h"

namespace veloran {

QCoro::Task<> runQuitSequence(std::vector<QuitStep> steps)
{
    for (const QuitStep& step : steps) {
        try {
            // Called inside the try, so a throw before the task exists is caught too.
            QCoro::Task<> running = step();
            co_await std::move(running);
        } catch (...) {
            debugPrint(
                QStringLiteral("Quit flow error: ") + describeException(std::current_exception()));
        }
    }
}

} // namespace veloran
