/*
 * Holds one cover for each pop-up route, in m_shown while it is up and in m_exiting while a modal
 * one animates out. A pop moves the cover between the maps or releases it, didFinishExit releases
 * the moved one, and destruction of the route clears both.
 */
#include "app/web_pages/widgets/web_view_cover_observer.h"

#include "app/widgets/route.h"

namespace veloran {

WebViewCoverObserver::WebViewCoverObserver(WebViewCover& cover, QObject* parent)
    : QObject(parent)
    , m_cover(cover)
{ }

void WebViewCoverObserver::didPush(Route* route, Route*)
{
    // A route already in either map is skipped, so it never holds two covers.
    if (!route || !route->isPopup() || m_shown.contains(route) || m_exiting.contains(route))
        return;
    m_shown.emplace(route, m_cover.cover());
    connect(route, &QObject::destroyed, this, [this, route] { releaseAll(route); });
}

void WebViewCoverObserver::didPop(Route* route, Route*)
{
    const auto it = m_shown.find(route);
    if (it == m_shown.end())
        return;
    WebViewCover::Release release = std::move(it->second);
    m_shown.erase(it);
    // Moving the release keeps the web views covered without a gap.
    if (route->isModal())
        m_exiting.emplace(route, std::move(release));
    else
        release();
}

void WebViewCoverObserver::didFinishExit(Route* route)
{
    const auto it = m_exiting.find(route);
    if (it == m_exiting.end())
        return;
    WebViewCover::Release release = std::move(it->second);
    m_exiting.erase(it);
    release();
}

void WebViewCoverObserver::releaseAll(Route* route)
{
    for (auto* map : {&m_shown, &m_exiting}) {
        const auto it = map->find(route);
        if (it == map->end())
            continue;
        WebViewCover::Release release = std::move(it->second);
        // Erased before the call, so a nested call finds nothing left.
        map->erase(it);
        release();
    }
}

} // namespace veloran
