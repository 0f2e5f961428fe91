#include "app/app_export.h"
#include "app/services/app_log_service.h"
#include "engine/app_entry.h"
#include "engine/async.h"

#include <QVBoxLayout>
#include <QWidget>

namespace {

QCoro::Task<> startApplicationLog()
{
    veloran::AppLogService& log = veloran::AppLogService::instance();
    co_await log.initialize();
    log.installGlobalHandlers();
}

} // namespace

// The library's one exported entry: the engine view calls it once, on the event loop.
extern "C" VELORAN_APP_EXPORT void veloran_app_main(veloran::EngineContext* context)
{
    if (!context || !context->root)
        return;
    veloran::detach(startApplicationLog());

    auto* layout = new QVBoxLayout(context->root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QWidget(context->root));
}
