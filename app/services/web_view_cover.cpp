/*
 * Counts the reasons to cover the web views and tells the host over a method channel when the
 * count leaves or returns to zero. Callers take a cover and give it back through the returned
 * function; the navigator observer does the same for pop-up routes, turning push, pop and
 * end-of-exit notices into covers and releases. Messages are sent without waiting for the answer,
 * and a failed one is only logged.
 */
#include "app/services/web_view_cover.h"

#include "app/navigation/navigator_observer.h"
#include "app/navigation/route.h"
#include "app/services/app_log_service.h"
#include "app/services/application_messenger.h"
#include "engine/async.h"
#include "engine/method_channel.h"

#include <QCborMap>
#include <QObject>
#include <map>

namespace veloran {

namespace {

// Runs detached from the cover, hence the log function by value: it must outlive the wait for the
// host's answer.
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
        : cover_(cover)
    { }

    void didPush(Route* route, Route*) override
    {
        // A route already in either map holds a cover; taking a second would overwrite nothing and
        // leave the count to no one.
        if (!route || !route->isPopup() || shown_.contains(route) || exiting_.contains(route))
            return;
        shown_.emplace(route, cover_.cover());
        // By the time this signal comes the Route part is already destroyed, so the pointer serves
        // only as a map key and must not be dereferenced.
        connect(route, &QObject::destroyed, this, [this, route] { releaseAll(route); });
    }

    void didPop(Route* route, Route*) override
    {
        const auto it = shown_.find(route);
        if (it == shown_.end())
            return;
        // Moved out first, because erasing the entry destroys the function stored in it.
        Release release = std::move(it->second);
        shown_.erase(it);
        // A modal route changes maps with its cover still held, so the count does not drop until
        // its exit has finished.
        if (route->isModal())
            exiting_.emplace(route, std::move(release));
        else
            release();
    }

    void didFinishExit(Route* route) override
    {
        const auto it = exiting_.find(route);
        if (it == exiting_.end())
            return;
        Release release = std::move(it->second);
        exiting_.erase(it);
        release();
    }

private:
    void releaseAll(Route* route)
    {
        // A route destroyed before its pop is found in the first map, one destroyed during its
        // exit in the second; after a normal end neither has it and nothing happens.
        for (auto* map : {&shown_, &exiting_}) {
            const auto it = map->find(route);
            if (it == map->end())
                continue;
            Release release = std::move(it->second);
            map->erase(it);
            release();
        }
    }

    WebViewCover& cover_;
    std::map<Route*, Release> shown_;
    std::map<Route*, Release> exiting_;
};

WebViewCover& WebViewCover::instance()
{
    static WebViewCover* cover = new WebViewCover();
    return *cover;
}

WebViewCover::WebViewCover(Options options)
    : options_(std::move(options))
    , alive_(std::make_shared<bool>(true))
{
    if (!options_.messenger)
        options_.messenger = &applicationMessenger;
    if (!options_.log) {
        options_.log = [](const QString& message, const QString& stackTrace) {
            detach(AppLogService::instance().log(message, stackTrace));
        };
    }
}

WebViewCover::~WebViewCover()
{
    *alive_ = false;
}

WebViewCover::Release WebViewCover::cover()
{
    // With two covers the count goes 0, 1, 2 and back to 0, and the host hears only of the first
    // and last step.
    if (count_++ == 0)
        send(true);
    auto released = std::make_shared<bool>(false);
    std::weak_ptr<bool> alive = alive_;
    // The expiry test keeps a late call from touching a destroyed cover; the shared flag makes
    // repeated calls count once.
    return [this, released, alive] {
        if (*released || alive.expired())
            return;
        *released = true;
        release();
    };
}

void WebViewCover::release()
{
    if (count_ <= 0)
        return;
    if (--count_ == 0)
        send(false);
}

NavigatorObserver& WebViewCover::navigatorObserver()
{
    // Created on first use and then kept, so every navigator given it shares the same record of
    // routes.
    if (!observer_)
        observer_ = std::make_unique<PopupRouteObserver>(*this);
    return *observer_;
}

void WebViewCover::send(bool covered)
{
    detach(sendCovered(options_.messenger(), covered, options_.log));
}

} // namespace veloran
