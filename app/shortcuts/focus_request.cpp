/*
 * Latches a focus request in a flag that stays set until consume() reads it.
 */
#include "app/shortcuts/focus_request.h"

namespace veloran {

void FocusRequest::request()
{
    m_pending = true;
    emit changed();
}

bool FocusRequest::consume()
{
    const bool wasPending = m_pending;
    m_pending = false;
    return wasPending;
}

} // namespace veloran
