#pragma once

#include "app/app_core_export.h"

namespace veloran {

// The application's one exit listener: every termination request (Quit, the window closing,
// SIGTERM, the session ending) first deletes this run's support archive and waits for the
// queued log lines, then allows the exit. It never refuses one.
//
// Installing replaces any listener installed before, so at most one exists.
VELORAN_APP_CORE_EXPORT void installSupportArchiveExitListener();
// Removes the listener, if any.
VELORAN_APP_CORE_EXPORT void disposeSupportArchiveExitListener();

} // namespace veloran
