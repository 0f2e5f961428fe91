#pragma once

#include "app/shell/web_view_destination_navigation_state.h"

#include <QString>
#include <functional>

namespace veloran {

using WebViewNavigationStateCallback
    = std::function<void(const WebViewDestinationNavigationState&)>;

// What a web panel of the hub is built from.
struct ResourcesWebViewPanelArguments
{
    int destination = 100; // web location
    int generation = 0;
    QString url;
    QString unavailableTitle;
    QString unavailableDescription;
    bool isActive = false;
    WebViewNavigationStateCallback onNavigationStateChanged;
    // The page's "Go Back"; empty when the shell gave none.
    std::function<void()> onReturnToPage;
    QString mediaLabel;
};

} // namespace veloran
