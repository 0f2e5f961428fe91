/*
 * Keeps visited locations and a position; Back and Forward move only the position, and each real
 * change emits one signal.
 */
#include "app/navigation/navigation_history_controller.h"

namespace veloran {

NavigationHistoryController::NavigationHistoryController(QObject* parent)
    : QObject(parent)
{ }

void NavigationHistoryController::navigateTo(int location)
{
    if (location == currentLocation())
        return;
    // With [0, 3, 5] at index 1, visiting 7 gives [0, 3, 7] at index 2.
    locations_.resize(index_ + 1);
    locations_.append(location);
    index_ = int(locations_.size()) - 1;
    emit changed();
}

void NavigationHistoryController::goBack()
{
    if (!canGoBack())
        return;
    --index_;
    emit changed();
}

void NavigationHistoryController::goForward()
{
    if (!canGoForward())
        return;
    ++index_;
    emit changed();
}

} // namespace veloran
