#include "app/navigation/route.h"

#include "app/navigation/navigator.h"

namespace veloran {

Route::~Route() = default;

bool Route::isCurrentRoute() const
{
    return active_ && navigator_ && navigator_->currentRoute() == this;
}

bool Route::isFirst() const
{
    return navigator_ && navigator_->firstRoute() == this;
}

} // namespace veloran
