#include "app/support/support_archive_exit_listener.h"

#include "app/log/app_log_service.h"
#include "app/support/support_email_service.h"
#include "engine/exit_gate.h"

namespace veloran {

namespace {

QCoro::Task<bool> deleteSupportArchiveBeforeExit()
{
    // Neither step throws; a failed deletion is logged, and that line is written before
    // the process goes.
    co_await SupportEmailService::instance().deleteLogsArchive();
    co_await AppLogService::instance().flushAndClose();
    co_return true;
}

} // namespace

void installSupportArchiveExitListener()
{
    disposeSupportArchiveExitListener();
    ExitGate::instance().setListener(&deleteSupportArchiveBeforeExit);
}

void disposeSupportArchiveExitListener()
{
    ExitGate::instance().setListener({});
}

} // namespace veloran
