/*
 * Answers whether this route is the current or first one by comparing its address with what the
 * navigator reports.
 */
#include "app/navigation/route.h"

#include "app/navigation/navigator.h"

namespace veloran {

Route::~Route() = default;

bool Route::isCurrentRoute() const
{
    return m_active && m_navigator && m_navigator->currentRoute() == this;
}

bool Route::isFirst() const
{
    return m_navigator && m_navigator->firstRoute() == this;
}

} // namespace veloran
