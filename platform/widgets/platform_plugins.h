#pragma once

#include "platform/widgets/platform_widgets_export.h"

class QWidget;

namespace veloran {

class PluginRegistry;

// Registers the nine platform plug-ins in their fixed order: mail client, package
// information, PDF engine (a slot that provides nothing), displays, share sheet,
// preferences store, URL opener, web view, window control. `window` is the main window the
// window-control plug-in drives.
VELORAN_PLATFORM_WIDGETS_EXPORT void registerPlatformPlugins(
    PluginRegistry& registry, QWidget* window);

} // namespace veloran
