/*
 * Answers whether a route is on top; popped routes and those without a navigator are not.
 */
#include "app/widgets/route.h"

#include "app/widgets/navigator.h"

namespace veloran {

Route::~Route() = default;

bool Route::isCurrentRoute() const
{
    return m_active && m_navigator && m_navigator->currentRoute() == this;
}

} // namespace veloran
