#pragma once

#include "app/app_export.h"

namespace veloran {

class BinaryMessenger;
class PluginRegistry;

// Hands the process-wide services what the host gave this run, once, at start-up: the web
// views' cover and click barrier get the messenger to the host and the application log; the
// support e-mail service gets the registry's mail composer and package information, and the
// application log. Everything else the run's parts reach outside themselves is handed to them
// by the shell's builder (makeAppShellBuilder). Tests that need fakes register them and call
// this too.
VELORAN_APP_EXPORT void composeApplicationServices(
    const PluginRegistry& registry, BinaryMessenger* messenger);

} // namespace veloran
