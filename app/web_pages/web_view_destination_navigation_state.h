#pragma once

#include <functional>
#include <qcoro/qcorotask.h>

class QObject;

namespace veloran {

class WebViewNavigationController;
class WebViewZoomTarget;

// What one embedded web page last reported to the shell: its own history, and the bridge
// objects the shell binds its web actions to. The page owns everything the pointers name and
// lives as long as the shell.
struct WebViewDestinationNavigationState
{
    int destination = 0; // web location 100-105
    int generation = 0; // the page's generation when it reported
    bool canGoBack = false;
    bool canGoForward = false;
    // Each asks the web view again, moves only when it can, then reports anew.
    std::function<QCoro::Task<>()> goBack;
    std::function<QCoro::Task<>()> goForward;
    WebViewNavigationController* navigation = nullptr;
    WebViewZoomTarget* zoomTarget = nullptr;
    QObject* controller = nullptr; // the web view controller; null when none could be built
};

} // namespace veloran
