#include "app/app_export.h"
#include "engine/app_entry.h"

#include <QWidget>

// The library's one exported entry: the engine view calls it once, on the event loop.
extern "C" VELORAN_APP_EXPORT void veloran_app_main(veloran::EngineContext* context)
{
    if (!context || !context->root)
        return;
}
