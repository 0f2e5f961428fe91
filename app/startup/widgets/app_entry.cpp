#include "engine/app_entry.h"

#include "app/app_export.h"
#include "app/startup/widgets/bootstrap_application.h"
#include "app/startup/widgets/startup_failure_view.h"
#include "engine/async.h"

#include <QPointer>
#include <QWidget>

namespace {

QCoro::Task<> runApplication(veloran::EngineContext context)
{
    const QPointer<QWidget> root(context.root);
    try {
        veloran::BootstrapSteps steps;
        QCoro::Task<std::unique_ptr<veloran::StartedApplication>> bootstrap
            = veloran::bootstrapApplication(context, std::move(steps));
        std::unique_ptr<veloran::StartedApplication> started = co_await std::move(bootstrap);
        // Everything start-up made lives until the process ends.
        static_cast<void>(started.release());
    } catch (...) {
        const QString error = veloran::describeException(std::current_exception());
        // Logged once the log's hooks are in place, printed before that.
        veloran::reportUncaughtError(error);
        veloran::presentStartupFailure(root, error);
    }
}

} // namespace

// The library's one exported entry: the engine view calls it once, on the event loop.
extern "C" VELORAN_APP_EXPORT void veloran_app_main(veloran::EngineContext* context)
{
    if (!context || !context->root || !context->registry)
        return;
    veloran::detach(runApplication(*context));
}
