#pragma once

// Hands the run's services their plug-ins and messenger through the application's own
// composition, as start-up does, and takes them back.

#include "app/startup/widgets/app_shell_composition.h"
#include "app/startup/widgets/compose_application_services.h"
#include "app/web_pages/widgets/embedded_web_view_page.h"
#include "engine/plugin_registry.h"
#include "platform/plugin_keys.h"
#include "platform/web_view_factory.h"

#include <memory>

namespace veloran::test {

// Registers web views made by `factory` in `registry` and composes the run's services over it,
// the host's channels at the far end of `messenger`, as start-up does before the shell is
// built.
inline void registerWebViews(
    PluginRegistry& registry, std::shared_ptr<WebViewFactory> factory, BinaryMessenger* messenger)
{
    registry.registerPlugin(webViewFactoryPluginKey, std::move(factory));
    composeApplicationServices(registry, messenger);
}

// The same over a registry of its own; answers what the run's web pages work with, as the
// application's shell builder makes it.
inline EmbeddedWebViewPageOptions composeWebViewServices(
    std::shared_ptr<WebViewFactory> factory, BinaryMessenger* messenger)
{
    PluginRegistry registry;
    registerWebViews(registry, std::move(factory), messenger);
    return composedEmbeddedWebViewPageOptions(registry, messenger);
}

// No plug-ins, no messenger: the state before start-up.
inline void resetComposedServices()
{
    composeApplicationServices(PluginRegistry(), nullptr);
}

} // namespace veloran::test
