/*
 * Counts how often each web view destination has been left. The active and the effective location
 * are tracked independently, each by its own handler; both handlers ignore a repeated location and
 * otherwise pass the old one to leave(), which raises its count and hands it back. While a
 * controller is attached, its changed signal feeds the active location, and only that path reports
 * a departure through the callback.
 */
#include "app/navigation/web_view_navigation_generation_tracker.h"

#include "app/navigation/navigation_history_controller.h"

namespace veloran {

WebViewNavigationGenerationTracker::WebViewNavigationGenerationTracker(
    int initialLocation, QObject* parent)
    : QObject(parent)
    , activeDestination_(initialLocation)
{
    for (int location : webViewDestinations())
        generations_[location] = 0;
    if (isWebViewDestinationIndex(initialLocation))
        effectiveActiveDestination_ = initialLocation;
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
    // Drops the earlier connection first, or attaching twice would run the handler twice for a
    // change.
    detach();
    controller_ = controller;
    onWebViewLeft_ = std::move(onWebViewLeft);
    if (!controller)
        return;
    // Taken over directly instead of through the handler, so attaching never counts as leaving a
    // destination.
    activeDestination_ = controller->currentLocation();
    connection_ = connect(controller, &NavigationHistoryController::changed, this,
        &WebViewNavigationGenerationTracker::handleControllerChanged);
}

void WebViewNavigationGenerationTracker::detach()
{
    disconnect(connection_);
    controller_ = nullptr;
    onWebViewLeft_ = {};
}

int WebViewNavigationGenerationTracker::generationFor(int location) const
{
    const auto it = generations_.find(location);
    return it == generations_.end() ? 0 : it->second;
}

std::optional<int> WebViewNavigationGenerationTracker::leave(std::optional<int> previous)
{
    if (!previous || !isWebViewDestinationIndex(*previous))
        return std::nullopt;
    // Moving from 100 to 103 raises the count of 100 from 0 to 1 and returns 100; leaving a
    // location outside the set counts nothing.
    ++generations_[*previous];
    return previous;
}

std::optional<int> WebViewNavigationGenerationTracker::handleActiveDestinationChanged(int location)
{
    if (location == activeDestination_)
        return std::nullopt;
    const std::optional<int> left = leave(activeDestination_);
    activeDestination_ = location;
    return left;
}

std::optional<int> WebViewNavigationGenerationTracker::handleEffectiveActiveDestinationChanged(
    std::optional<int> location)
{
    if (location == effectiveActiveDestination_)
        return std::nullopt;
    const std::optional<int> left = leave(effectiveActiveDestination_);
    effectiveActiveDestination_ = location;
    return left;
}

void WebViewNavigationGenerationTracker::handleControllerChanged()
{
    if (!controller_)
        return;
    const std::optional<int> left = handleActiveDestinationChanged(controller_->currentLocation());
    if (left && onWebViewLeft_)
        onWebViewLeft_(*left);
}

} // namespace veloran
