/*
 * The call leaves both the registry and the window as they were.
 */
#include "platform/platform_plugins.h"

#include "engine/plugin_registry.h"

namespace veloran {

void registerPlatformPlugins(PluginRegistry& registry, QWidget* window)
{
    Q_UNUSED(registry);
    Q_UNUSED(window);
}

} // namespace veloran
