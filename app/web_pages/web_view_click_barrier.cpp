/*
 * Keeps the click handlers of open popovers in the order they were raised and tells the host
 * whether there are any. Messages go both ways on one channel: "setBlocking" leaves when the list
 * stops or starts being empty, and "webViewClicked" comes in and goes to the last entry. Each
 * raise returns a closure that removes its own entry by id, so releases may come in any order.
 */
#include "app/web_pages/web_view_click_barrier.h"

#include "engine/async.h"
#include "engine/method_channel.h"

#include <QCborMap>
#include <algorithm>

namespace veloran {

WebViewClickBarrier& WebViewClickBarrier::instance()
{
    // Held by pointer so that no destructor runs at exit and closures still held then find a live
    // object.
    static WebViewClickBarrier* barrier = new WebViewClickBarrier();
    return *barrier;
}

WebViewClickBarrier::WebViewClickBarrier(Options options)
    : m_host(QString::fromLatin1(channelName), std::move(options))
    , m_alive(std::make_shared<bool>(true))
{ }

void WebViewClickBarrier::configure(Options options)
{
    m_host = HostChannelNotice(QString::fromLatin1(channelName), std::move(options));
}

WebViewClickBarrier::~WebViewClickBarrier()
{
    *m_alive = false;
    // The installed handler captures `this`, so it must be removed before the object goes; the
    // QPointer is null if the messenger went first.
    if (m_handlerMessenger)
        MethodChannel(QString::fromLatin1(channelName), m_handlerMessenger)
            .setMethodCallHandler({});
}

WebViewClickBarrier::Release WebViewClickBarrier::raise(ClickHandler handler)
{
    // Installed before "setBlocking" is sent, so that a click reported in response already has a
    // handler to reach.
    installHandler();
    const quint64 id = m_nextId++;
    const bool wasEmpty = m_handlers.empty();
    m_handlers.push_back(Entry {id, std::move(handler)});
    if (wasEmpty)
        send(true);
    // Shared by all copies of the returned closure, so that running several copies still releases
    // once.
    auto released = std::make_shared<bool>(false);
    // The closure may outlive the barrier; the expired pointer then stops it before it touches
    // `this`.
    std::weak_ptr<bool> alive = m_alive;
    return [this, id, released, alive] {
        if (*released || alive.expired())
            return;
        *released = true;
        release(id);
    };
}

void WebViewClickBarrier::installHandler()
{
    BinaryMessenger* messenger = m_host.messenger();
    // Without a messenger there is no host to hear from yet; the next raise tries again.
    if (!messenger || m_handlerMessenger == messenger)
        return;
    m_handlerMessenger = messenger;
    MethodChannel(QString::fromLatin1(channelName), messenger)
        .setMethodCallHandler([this](MethodCall call) {
            if (call.method == QLatin1String("webViewClicked"))
                webViewClicked();
            return readyTask(MethodResult::success());
        });
}

void WebViewClickBarrier::release(quint64 id)
{
    const auto it = std::find_if(
        m_handlers.begin(), m_handlers.end(), [id](const Entry& entry) { return entry.id == id; });
    if (it == m_handlers.end())
        return;
    // With A and B raised, releasing A sends nothing and leaves B in charge; releasing B then
    // sends false.
    m_handlers.erase(it);
    if (m_handlers.empty())
        send(false);
}

void WebViewClickBarrier::webViewClicked()
{
    if (m_handlers.empty())
        return;
    // A copy: the handler usually closes its popover, which releases this entry.
    const ClickHandler handler = m_handlers.back().handler;
    // An entry with an empty handler still blocks, and the click is not passed on to an older
    // entry.
    if (handler)
        handler();
}

void WebViewClickBarrier::send(bool blocking)
{
    QCborMap arguments;
    arguments.insert(QStringLiteral("blocking"), blocking);
    m_host.send(QStringLiteral("setBlocking"), arguments,
        blocking ? QStringLiteral("Unable to block the clicks on the web views")
                 : QStringLiteral("Unable to unblock the clicks on the web views"));
}

} // namespace veloran
