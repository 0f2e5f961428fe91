#include "app/support/support_archive_exit_listener.h"

#include "app/log/app_log_service.h"
#include "app/support/support_email_service.h"
#include "engine/exit_gate.h"

namespace veloran {

namespace {

QCoro::Task<bool> deleteSupportArchiveBeforeExit(SupportEmailService* support, AppLogService* log)
{
    // Neither step throws; a failed deletion is logged, and that line is written before
    // the process goes.
    co_await support->deleteLogsArchive();
    co_await log->flushAndClose();
    co_return true;
}

} // namespace

void installSupportArchiveExitListener(SupportEmailService& support, AppLogService& log)
{
    disposeSupportArchiveExitListener();
    ExitGate::instance().setListener(
        [support = &support, log = &log] { return deleteSupportArchiveBeforeExit(support, log); });
}

void disposeSupportArchiveExitListener()
{
    ExitGate::instance().setListener({});
}

} // namespace veloran
