/*
 * Keeps a counter per web location and raises it when that location stops being the active one.
 * Two positions are followed separately: the history's location, fed by the attached controller,
 * and the effective destination, which the caller reports. Both go through leave and share the
 * same counters, so a page left by both routes goes up by two.
 */
#include "app/shell/web_view_navigation_generation_tracker.h"

#include "app/shell/navigation_history_controller.h"

namespace veloran {

WebViewNavigationGenerationTracker::WebViewNavigationGenerationTracker(
    int initialLocation, QObject* parent)
    : QObject(parent)
    , m_activeDestination(initialLocation)
{
    // Every web location starts with an entry, so generations() lists them all before any has been
    // left.
    for (int location : webViewDestinations())
        m_generations[location] = 0;
    // Starting at 102 makes 102 the effective destination too; starting at 5 leaves it empty.
    if (isWebViewDestinationIndex(initialLocation))
        m_effectiveActiveDestination = initialLocation;
}

WebViewNavigationGenerationTracker::~WebViewNavigationGenerationTracker()
{
    detach();
}

const std::set<int>& WebViewNavigationGenerationTracker::webViewDestinations()
{
    static const std::set<int> locations {100, 101, 102, 103, 104, 105};
    return locations;
}

bool WebViewNavigationGenerationTracker::isWebViewDestinationIndex(int location)
{
    return webViewDestinations().contains(location);
}

void WebViewNavigationGenerationTracker::attach(
    NavigationHistoryController* controller, std::function<void(int)> onWebViewLeft)
{
    detach();
    m_controller = controller;
    m_onWebViewLeft = std::move(onWebViewLeft);
    if (!controller)
        return;
    // Adopting the controller's location is not a departure: no counter is raised, and the first
    // change is compared with this value.
    m_activeDestination = controller->currentLocation();
    m_connection = connect(controller, &NavigationHistoryController::changed, this,
        &WebViewNavigationGenerationTracker::handleControllerChanged);
}

void WebViewNavigationGenerationTracker::detach()
{
    disconnect(m_connection);
    m_controller = nullptr;
    m_onWebViewLeft = {};
}

int WebViewNavigationGenerationTracker::generationFor(int location) const
{
    // find is used because operator[] would add an entry for a location that is not a web page.
    const auto it = m_generations.find(location);
    return it == m_generations.end() ? 0 : it->second;
}

std::optional<int> WebViewNavigationGenerationTracker::leave(std::optional<int> previous)
{
    if (!previous || !isWebViewDestinationIndex(*previous))
        return std::nullopt;
    ++m_generations[*previous];
    return previous;
}

std::optional<int> WebViewNavigationGenerationTracker::handleActiveDestinationChanged(int location)
{
    // A history change that keeps the location counts nothing.
    if (location == m_activeDestination)
        return std::nullopt;
    // The old location must be read before it is overwritten. Going from 101 to 103 raises the
    // counter of 101 from 0 to 1, stores 103 and returns 101; going from 5 to 101 returns none.
    const std::optional<int> left = leave(m_activeDestination);
    m_activeDestination = location;
    return left;
}

std::optional<int> WebViewNavigationGenerationTracker::handleEffectiveActiveDestinationChanged(
    std::optional<int> location)
{
    if (location == m_effectiveActiveDestination)
        return std::nullopt;
    const std::optional<int> left = leave(m_effectiveActiveDestination);
    m_effectiveActiveDestination = location;
    return left;
}

void WebViewNavigationGenerationTracker::handleControllerChanged()
{
    if (!m_controller)
        return;
    const std::optional<int> left = handleActiveDestinationChanged(m_controller->currentLocation());
    // The counter is already raised and the new location stored, so the callback sees the state
    // after the departure.
    if (left && m_onWebViewLeft)
        m_onWebViewLeft(*left);
}

} // namespace veloran
