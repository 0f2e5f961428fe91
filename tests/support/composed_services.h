#pragma once

// Hands the run's services their plug-ins and messenger through the application's own
// composition, as start-up does, and takes them back.

#include "app/startup/widgets/compose_application_services.h"
#include "app/web_pages/widgets/embedded_web_view_page.h"
#include "engine/plugin_registry.h"
#include "platform/plugin_keys.h"
#include "platform/web_view_factory.h"

#include <memory>

namespace veloran::test {

// Web views made by `factory`; the host's channels at the far end of `messenger`. Answers what
// the run's web pages work with, as the application's shell builder makes it.
inline EmbeddedWebViewPageOptions composeWebViewServices(
    std::shared_ptr<WebViewFactory> factory, BinaryMessenger* messenger)
{
    PluginRegistry registry;
    registry.registerPlugin(webViewFactoryPluginKey, std::move(factory));
    composeApplicationServices(registry, messenger);
    return composedEmbeddedWebViewPageOptions(registry, messenger);
}

// No plug-ins, no messenger: the state before start-up.
inline void resetComposedServices()
{
    composeApplicationServices(PluginRegistry(), nullptr);
}

} // namespace veloran::test
