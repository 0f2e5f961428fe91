#pragma once

#include "app/app_export.h"
#include "app/reader/widgets/embedded_pdf_view_page.h"
#include "app/shell/widgets/app_shell.h"
#include "app/shell/widgets/my_app.h"
#include "app/web_pages/widgets/embedded_web_view_page.h"

#include <functional>

namespace veloran {

class BinaryMessenger;
class PluginRegistry;

// The one place that reads the plug-in registry: every part of the run gets what it reaches
// outside itself from these, by options handed down.

// Links opened by the registry's URL-opener plug-in, lines in the application log.
VELORAN_APP_EXPORT EmbeddedPdfViewPageOptions composedEmbeddedPdfViewPageOptions(
    const PluginRegistry& registry);

// Web views from the registry's web-view plug-in, links opened by its URL-opener plug-in, one
// zoom and one media controller over the host's channels at the far end of `messenger`, and
// the application log.
VELORAN_APP_EXPORT EmbeddedWebViewPageOptions composedEmbeddedWebViewPageOptions(
    const PluginRegistry& registry, BinaryMessenger* messenger);

// Stand-ins a test puts in place of outside effects it must control (the quit steps, the
// document holders, the hub's web pages), applied over the run's own options.
using AppShellStandIns = std::function<void(AppShellOptions& options)>;

// The root application's shell builder for a run: the shell over the registry's window,
// displays and the application's messenger end, with the root application's services and
// preferences. The run passes no stand-ins.
VELORAN_APP_EXPORT MyApp::ShellBuilder makeAppShellBuilder(
    const PluginRegistry& registry, BinaryMessenger* messenger, AppShellStandIns standIns = {});

} // namespace veloran
