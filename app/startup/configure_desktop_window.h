#pragma once

#include "app/app_core_export.h"

#include <qcoro/qcorotask.h>

namespace veloran {

class PluginRegistry;

// Brings the main window into its known first state through the window-control plug-in:
// out of full-screen, maximised and minimised state, 1024 × 768 and centred. Completes then;
// the rest runs on without holding up the caller: minimum size 512 × 512, the placement
// saved by the previous run (fitted to today's displays), show and focus.
//
// Fails when the window-control, displays or preferences plug-in is missing or the window
// is gone. A failure of the rest is reported as an uncaught error.
VELORAN_APP_CORE_EXPORT QCoro::Task<> configureDesktopWindow(const PluginRegistry& registry);

} // namespace veloran
