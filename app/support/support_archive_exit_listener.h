#pragma once

#include "app/app_core_export.h"

namespace veloran {

class AppLogService;
class PreferencesStore;
class SupportEmailService;

// The application's one exit listener: every termination request (Quit, the window closing,
// SIGTERM, the session ending) first deletes this run's support archive (of `support`), waits
// until the last changes of `preferences` (when given) are on disk, and waits for the queued
// lines of `log`, then allows the exit. It never refuses one.
//
// Installing replaces any listener installed before, so at most one exists. The services must
// outlive the listener.
VELORAN_APP_CORE_EXPORT void installSupportArchiveExitListener(
    SupportEmailService& support, AppLogService& log, PreferencesStore* preferences = nullptr);
// Removes the listener, if any.
VELORAN_APP_CORE_EXPORT void disposeSupportArchiveExitListener();

} // namespace veloran
