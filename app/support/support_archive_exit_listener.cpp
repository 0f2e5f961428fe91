#include "app/support/support_archive_exit_listener.h"

#include "app/log/app_log_service.h"
#include "app/support/support_email_service.h"
#include "engine/exit_gate.h"
#include "platform/preferences_store.h"

namespace veloran {

namespace {

QCoro::Task<bool> deleteSupportArchiveBeforeExit(
    SupportEmailService* support, AppLogService* log, PreferencesStore* preferences)
{
    // No step throws; a failed deletion or settings write is logged, and that line is written
    // before the process goes.
    co_await support->deleteLogsArchive();
    if (preferences)
        co_await preferences->flush();
    co_await log->flushAndClose();
    co_return true;
}

} // namespace

void installSupportArchiveExitListener(
    SupportEmailService& support, AppLogService& log, PreferencesStore* preferences)
{
    disposeSupportArchiveExitListener();
    ExitGate::instance().setListener([support = &support, log = &log, preferences] {
        return deleteSupportArchiveBeforeExit(support, log, preferences);
    });
}

void disposeSupportArchiveExitListener()
{
    ExitGate::instance().setListener({});
}

} // namespace veloran
