#pragma once

#include "app/app_core_export.h"
#include "app/web_pages/web_view_platform.h"

namespace veloran {

class BinaryMessenger;
class PluginRegistry;

// The web-view services of a run: the channels at the far end of `messenger` (none once it is
// gone), the `webViewId`s of the registry's web-view plug-in and the application log.
VELORAN_APP_CORE_EXPORT WebViewServiceOptions composedWebViewServiceOptions(
    const PluginRegistry& registry, BinaryMessenger* messenger);

} // namespace veloran
