#include "app/web_pages/web_view_cover.h"

#include "app/common/application_messenger.h"
#include "app/log/app_log_service.h"
#include "app/widgets/navigator_observer.h"
#include "app/widgets/route.h"
#include "engine/async.h"
#include "engine/method_channel.h"

#include <QCborMap>
#include <QObject>
#include <map>

namespace veloran {

namespace {

QCoro::Task<> sendCovered(BinaryMessenger* messenger, bool covered, WebViewCover::LogFunction log)
{
    MethodChannel channel(QString::fromLatin1(WebViewCover::channelName), messenger);
    QCborMap arguments;
    arguments.insert(QStringLiteral("covered"), covered);
    QCoro::Task<MethodResult> call
        = channel.invokeMethod(QStringLiteral("setCovered"), QCborValue(arguments));
    const MethodResult result = co_await std::move(call);
    if (!result.isSuccess()) {
        log(QStringLiteral("Unable to %1 the web views: %2")
                .arg(covered ? QStringLiteral("cover") : QStringLiteral("uncover"),
                    result.describe()),
            QString());
    }
}

} // namespace

// Keeps one cover per pop-up route. A modal route keeps its cover through its exit transition;
// a route that goes away without the navigator telling (its navigator stopped observing first)
// gives its cover back when it is destroyed, so no cover outlives its route.
class WebViewCover::PopupRouteObserver : public QObject, public NavigatorObserver
{
public:
    explicit PopupRouteObserver(WebViewCover& cover)
        : m_cover(cover)
    { }

    void didPush(Route* route, Route*) override
    {
        if (!route || !route->isPopup() || m_shown.contains(route) || m_exiting.contains(route))
            return;
        m_shown.emplace(route, m_cover.cover());
        connect(route, &QObject::destroyed, this, [this, route] { releaseAll(route); });
    }

    void didPop(Route* route, Route*) override
    {
        const auto it = m_shown.find(route);
        if (it == m_shown.end())
            return;
        Release release = std::move(it->second);
        m_shown.erase(it);
        if (route->isModal())
            m_exiting.emplace(route, std::move(release));
        else
            release();
    }

    void didFinishExit(Route* route) override
    {
        const auto it = m_exiting.find(route);
        if (it == m_exiting.end())
            return;
        Release release = std::move(it->second);
        m_exiting.erase(it);
        release();
    }

private:
    void releaseAll(Route* route)
    {
        for (auto* map : {&m_shown, &m_exiting}) {
            const auto it = map->find(route);
            if (it == map->end())
                continue;
            Release release = std::move(it->second);
            map->erase(it);
            release();
        }
    }

    WebViewCover& m_cover;
    std::map<Route*, Release> m_shown;
    std::map<Route*, Release> m_exiting;
};

WebViewCover& WebViewCover::instance()
{
    static WebViewCover* cover = new WebViewCover();
    return *cover;
}

WebViewCover::WebViewCover(Options options)
    : m_options(std::move(options))
    , m_alive(std::make_shared<bool>(true))
{
    if (!m_options.messenger)
        m_options.messenger = &applicationMessenger;
    if (!m_options.log) {
        m_options.log = [](const QString& message, const QString& stackTrace) {
            detach(AppLogService::instance().log(message, stackTrace));
        };
    }
}

WebViewCover::~WebViewCover()
{
    *m_alive = false;
}

WebViewCover::Release WebViewCover::cover()
{
    if (m_count++ == 0)
        send(true);
    auto released = std::make_shared<bool>(false);
    std::weak_ptr<bool> alive = m_alive;
    return [this, released, alive] {
        if (*released || alive.expired())
            return;
        *released = true;
        release();
    };
}

void WebViewCover::release()
{
    if (m_count <= 0)
        return;
    if (--m_count == 0)
        send(false);
}

NavigatorObserver& WebViewCover::navigatorObserver()
{
    if (!m_observer)
        m_observer = std::make_unique<PopupRouteObserver>(*this);
    return *m_observer;
}

void WebViewCover::send(bool covered)
{
    detach(sendCovered(m_options.messenger(), covered, m_options.log));
}

} // namespace veloran
