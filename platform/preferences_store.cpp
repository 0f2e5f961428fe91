/*
 * Defaults for a store with nothing waiting to be written: flush() answers true without
 * suspending, and a notice handler is dropped.
 */
#include "platform/preferences_store.h"

namespace veloran {

QCoro::Task<bool> PreferencesStore::flush()
{
    co_return true;
}

void PreferencesStore::setNoticeHandler(NoticeHandler)
{ }

} // namespace veloran
