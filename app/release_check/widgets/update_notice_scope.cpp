/*
 * Turns the nullable lookup of maybeOf into a reference, so callers that require a controller need
 * no null check of their own.
 */
#include "app/release_check/widgets/update_notice_scope.h"

#include <stdexcept>

namespace veloran {

UpdateNoticeController& UpdateNoticeScope::of(const QWidget* context)
{
    if (UpdateNoticeController* controller = maybeOf(context))
        return *controller;
    throw std::logic_error("UpdateNoticeScope.of() called with a context that does not contain "
                           "an UpdateNoticeScope.");
}

} // namespace veloran
