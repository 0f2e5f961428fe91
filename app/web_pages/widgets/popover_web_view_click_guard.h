#pragma once

#include "app/app_export.h"
#include "app/web_pages/web_view_click_barrier.h"
#include "app/widgets/navigator_observer.h"

#include <QObject>
#include <map>

namespace veloran {

class Route;

// For the root navigator: raises the run's web-view click barrier while an anchored popover is
// shown, from its push until it leaves the stack, so a click into a web view closes the topmost
// popover instead of reaching the page. A popover that goes away without the navigator telling
// (its navigator stopped observing first) releases its barrier when it is destroyed; whatever
// is still raised is released when the guard goes.
class VELORAN_APP_EXPORT PopoverWebViewClickGuard : public QObject, public NavigatorObserver
{
    Q_OBJECT

public:
    explicit PopoverWebViewClickGuard(WebViewClickBarrier& barrier, QObject* parent = nullptr);
    ~PopoverWebViewClickGuard() override;

    void didPush(Route* route, Route* previous) override;
    void didPop(Route* route, Route* previous) override;
    void didFinishExit(Route* route) override;

private:
    void release(Route* route);

    WebViewClickBarrier& m_barrier;
    std::map<Route*, WebViewClickBarrier::Release> m_raised;
};

} // namespace veloran
