#pragma once

#include "app/app_export.h"

namespace veloran {

class BinaryMessenger;
class PluginRegistry;
struct InitialSettings;

// Hands the process-wide services what the host gave this run, once, at start-up: the run's
// environment gets the platform plug-ins (the About dialog, document links, web pages and the
// home page look up the package information, the URL opener and the web view there), the
// messenger to the host and the start-up values later pages read; the support e-mail service
// gets the registry's mail composer and package information. Everything else those services
// use keeps its working default. Tests that need fakes register them and call this too.
VELORAN_APP_EXPORT void composeApplicationServices(
    const PluginRegistry& registry, BinaryMessenger* messenger, const InitialSettings& settings);

} // namespace veloran
