/*
 * Moves an index through a list of visited locations and signals each actual move.
 */
#include "app/shell/navigation_history_controller.h"

namespace veloran {

NavigationHistoryController::NavigationHistoryController(QObject* parent)
    : QObject(parent)
{ }

void NavigationHistoryController::navigateTo(int location)
{
    if (location == currentLocation())
        return;
    // With locations 0, 3, 104 and index 1, navigating to 9 leaves 0, 3, 9 and index 2.
    m_locations.resize(m_index + 1);
    m_locations.append(location);
    m_index = int(m_locations.size()) - 1;
    emit changed();
}

void NavigationHistoryController::goBack()
{
    if (!canGoBack())
        return;
    --m_index;
    emit changed();
}

void NavigationHistoryController::goForward()
{
    if (!canGoForward())
        return;
    ++m_index;
    emit changed();
}

} // namespace veloran
