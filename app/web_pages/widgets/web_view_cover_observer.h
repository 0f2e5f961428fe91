#pragma once

#include "app/app_export.h"
#include "app/web_pages/web_view_cover.h"
#include "app/widgets/navigator_observer.h"

#include <QObject>
#include <map>

namespace veloran {

// For a navigator: covers the web views while any pop-up route is shown, and for a modal one
// until its exit transition has finished. A route that goes away without the navigator telling
// (its navigator stopped observing first) gives its cover back when it is destroyed, so no cover
// outlives its route. Must not outlive `cover`.
class VELORAN_APP_EXPORT WebViewCoverObserver : public QObject, public NavigatorObserver
{
public:
    explicit WebViewCoverObserver(WebViewCover& cover, QObject* parent = nullptr);

    void didPush(Route* route, Route* previous) override;
    void didPop(Route* route, Route* previous) override;
    void didFinishExit(Route* route) override;

private:
    void releaseAll(Route* route);

    WebViewCover& m_cover;
    std::map<Route*, WebViewCover::Release> m_shown;
    std::map<Route*, WebViewCover::Release> m_exiting;
};

} // namespace veloran
