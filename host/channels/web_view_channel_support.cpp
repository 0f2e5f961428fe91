/*
 * Shared helpers for the web view channels: reading call arguments, finding the view meant by a
 * call or an event, running a script with a deadline, and tying a channel and an event filter to
 * one lifetime. The readers turn malformed input into an empty value and leave the answer to the
 * caller.
 */
#include "host/channels/web_view_channel_support.h"

#include "engine/signal_awaiter.h"
#include "platform/web_view_factory.h"

#include <QCoreApplication>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <cmath>

namespace veloran {

WebViewLookup webViewLookupThrough(std::weak_ptr<WebViewFactory> factory)
{
    // The factory is locked anew for each lookup, so the returned function does not keep it alive
    // between calls.
    return [factory = std::move(factory)](qint64 webViewId) -> QWebEngineView* {
        const std::shared_ptr<WebViewFactory> live = factory.lock();
        return live ? live->lookup(webViewId) : nullptr;
    };
}

QCborMap channelArguments(const QCborValue& arguments)
{
    return arguments.isMap() ? arguments.toMap() : QCborMap();
}

std::optional<double> channelNumber(const QCborMap& arguments, const char* key)
{
    const QCborValue value = arguments.value(QLatin1String(key));
    if (value.isInteger())
        return double(value.toInteger());
    if (value.isDouble())
        return value.toDouble();
    return std::nullopt;
}

QWebEngineView* channelWebView(const QCborMap& arguments, const WebViewLookup& lookup)
{
    const QCborValue value = arguments.value(QLatin1String("webViewId"));
    qint64 id = 0;
    if (value.isInteger()) {
        id = value.toInteger();
    } else if (value.isDouble()) {
        const double number = value.toDouble();
        // 7.0 passes as 7, while 7.5, NaN and infinity are refused. The limit lies below 2^53, up
        // to which a double holds every integer exactly, and keeps the cast within qint64.
        if (!std::isfinite(number) || number != std::trunc(number) || std::abs(number) > 9.0e15)
            return nullptr;
        id = qint64(number);
    } else {
        return nullptr;
    }
    // Calling an empty std::function would throw, so a missing lookup counts as finding no view.
    return lookup ? lookup(id) : nullptr;
}

MethodResult webViewNotFound()
{
    return MethodResult::error(QStringLiteral("WEBVIEW_NOT_FOUND"),
        QStringLiteral("No webview for the given identifier."));
}

QWebEngineView* webViewContaining(QObject* object)
{
    for (QObject* at = object; at; at = at->parent()) {
        if (auto* view = qobject_cast<QWebEngineView*>(at))
            return view;
        // isWindowType is true of a QWindow, not of a top-level widget.
        if (at->isWindowType())
            return nullptr;
    }
    return nullptr;
}

WatchingChannelEnd::~WatchingChannelEnd()
{
    if (m_channel)
        m_channel->setMethodCallHandler({});
    // The application object may already be gone at shutdown, and its filters with it.
    if (m_filter && qApp)
        qApp->removeEventFilter(m_filter);
}

void WatchingChannelEnd::open(
    const QString& name, BinaryMessenger* messenger, MethodChannel::Handler handler)
{
    m_channel.emplace(name, messenger);
    m_channel->setMethodCallHandler(std::move(handler));
}

void WatchingChannelEnd::watchApplication(QObject* filter)
{
    if (!qApp || m_filter)
        return;
    qApp->installEventFilter(filter);
    m_filter = filter;
}

QCoro::Task<std::optional<QVariant>> runHostScript(
    QPointer<QWebEnginePage> page, QString script, std::chrono::milliseconds timeout)
{
    if (!page)
        co_return std::nullopt;
    // The coroutine owns the answer and the callback holds it only weakly, so a reply that comes
    // after the timeout finds nothing to write to.
    auto answer = std::make_shared<detail::ScriptAnswer>();
    page->runJavaScript(script, QWebEngineScript::ApplicationWorld,
        [weak = std::weak_ptr<detail::ScriptAnswer>(answer)](const QVariant& value) {
            if (const auto live = weak.lock(); live && !live->value) {
                live->value = value;
                emit live->answered();
            }
        });
    // If the callback has already run, its signal is past and waiting would last the whole
    // timeout. After a timeout the value is still empty, which is what the caller receives.
    if (!answer->value) {
        SignalAwaiter answered;
        answered.on(answer.get(), &detail::ScriptAnswer::answered).expireAfter(timeout);
        co_await answered;
    }
    co_return answer->value;
}

} // namespace veloran
