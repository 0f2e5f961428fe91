/*
 * Counts the holders that want the web views covered and tells the host when the count leaves or
 * returns to zero. cover() adds a holder and returns the closure that gives it up, which ends in
 * release().
 */
#include "app/web_pages/web_view_cover.h"

#include <QCborMap>

namespace veloran {

WebViewCover& WebViewCover::instance()
{
    static WebViewCover* cover = new WebViewCover();
    return *cover;
}

WebViewCover::WebViewCover(Options options)
    : m_host(QString::fromLatin1(channelName), std::move(options))
    , m_alive(std::make_shared<bool>(true))
{ }

void WebViewCover::configure(Options options)
{
    m_host = HostChannelNotice(QString::fromLatin1(channelName), std::move(options));
}

WebViewCover::~WebViewCover()
{
    *m_alive = false;
}

WebViewCover::Release WebViewCover::cover()
{
    if (m_count++ == 0)
        send(true);
    // Copies of the closure share this flag, so one cover is subtracted once however many copies
    // run.
    auto released = std::make_shared<bool>(false);
    // Expires with the cover object, which makes a closure that outlives it do nothing.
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

void WebViewCover::send(bool covered)
{
    QCborMap arguments;
    arguments.insert(QStringLiteral("covered"), covered);
    m_host.send(QStringLiteral("setCovered"), arguments,
        covered ? QStringLiteral("Unable to cover the web views")
                : QStringLiteral("Unable to uncover the web views"));
}

} // namespace veloran
