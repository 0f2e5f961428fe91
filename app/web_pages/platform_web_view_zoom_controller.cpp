/*
 * Turns zoom requests into host calls and passes the host's zoom reports to listeners. Each public
 * method first resolves the page to its identifier; send() then serves the calls without an answer
 * and ask() those that return a magnification. Reports come in through one channel handler, which
 * finds listeners by the same identifier. Running calls own the shared state, while the handler
 * and the releases hold it weakly, so they do nothing once it is gone.
 */
#include "app/web_pages/platform_web_view_zoom_controller.h"

#include "engine/async.h"
#include "engine/method_channel.h"

#include <QCborValue>
#include <cmath>
#include <map>

namespace veloran {

namespace detail {
struct WebViewZoomState
{
    WebViewServiceOptions options;
    // webViewId → its listeners by token, oldest first.
    std::map<qint64, std::map<quint64, PlatformWebViewZoomController::Listener>> listeners;
    // Counts up and is not reused, so a release called twice cannot remove someone else's
    // listener.
    quint64 nextToken = 1;
    bool handlerInstalled = false;

    MethodChannel channel() const
    {
        return MethodChannel(
            QString::fromLatin1(PlatformWebViewZoomController::channelName), options.messenger());
    }
};
} // namespace detail

namespace {

using detail::WebViewZoomState;

const QString webViewIdKey = QStringLiteral("webViewId");

QString failureLine(const QString& verb, qint64 id, const QString& error)
{
    return QStringLiteral("Unable to %1 the zoom of web view %2: %3").arg(verb).arg(id).arg(error);
}

// Whole numbers may arrive as CBOR integers, so both kinds are accepted: 2 gives 2.0. Zero,
// negative numbers, NaN, infinity and other types give none.
std::optional<double> positiveFinite(const QCborValue& value)
{
    if (!value.isInteger() && !value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || number <= 0)
        return std::nullopt;
    return number;
}

QCoro::Task<> send(
    std::shared_ptr<WebViewZoomState> state, QString method, QString verb, std::optional<qint64> id)
{
    if (!id)
        co_return;
    QCborMap arguments;
    arguments.insert(webViewIdKey, *id);
    auto call = state->channel().invokeMethod(method, arguments);
    const MethodResult result = co_await std::move(call);
    if (!result.isSuccess())
        state->options.log(failureLine(verb, *id, result.describe()), QString());
}

// Three replies give none: a failed call and an unusable value, which are logged, and null, which
// is taken as a valid "no magnification" and is not. A reply of 1.25 is returned as it is.
QCoro::Task<std::optional<double>> ask(std::shared_ptr<WebViewZoomState> state, QString method,
    QString verb, std::optional<qint64> id, QCborMap extra)
{
    if (!id)
        co_return std::nullopt;
    QCborMap arguments = extra;
    // Inserted after the copy of `extra`, so the identifier wins if `extra` holds the same key.
    arguments.insert(webViewIdKey, *id);
    auto call = state->channel().invokeMethod(method, arguments);
    const MethodResult result = co_await std::move(call);
    if (!result.isSuccess()) {
        state->options.log(failureLine(verb, *id, result.describe()), QString());
        co_return std::nullopt;
    }
    if (result.value().isNull())
        co_return std::nullopt;
    if (const auto magnification = positiveFinite(result.value()))
        co_return magnification;
    state->options.log(
        failureLine(verb, *id, QStringLiteral("the reply is not a magnification")), QString());
    co_return std::nullopt;
}

// Answers success even for reports it ignores: an unknown method, malformed arguments or a view
// without listeners. The host therefore sees no error when nobody is interested.
QCoro::Task<MethodResult> handleHostCall(std::weak_ptr<WebViewZoomState> weak, MethodCall call)
{
    const std::shared_ptr<WebViewZoomState> state = weak.lock();
    if (!state || call.method != QStringLiteral("magnificationChanged") || !call.arguments.isMap())
        co_return MethodResult::success();
    const QCborMap arguments = call.arguments.toMap();
    const QCborValue id = arguments.value(webViewIdKey);
    const auto magnification = positiveFinite(arguments.value(QStringLiteral("magnification")));
    if (!id.isInteger() || !magnification)
        co_return MethodResult::success();
    const auto it = state->listeners.find(id.toInteger());
    if (it == state->listeners.end())
        co_return MethodResult::success();
    // A listener may release itself or others while being told.
    const auto listeners = it->second;
    // The loop runs over the copy, so a listener released earlier in this round still hears this
    // value, and one added during it waits for the next report.
    for (const auto& [token, listener] : listeners)
        listener(*magnification);
    co_return MethodResult::success();
}

} // namespace

PlatformWebViewZoomController::PlatformWebViewZoomController(WebViewServiceOptions options)
    : m_state(std::make_shared<WebViewZoomState>())
{
    // The options pass through this helper before they are stored because the code here calls
    // their functions without checking them.
    m_state->options = withAbsentWebViewServicesAsNone(std::move(options));
}

PlatformWebViewZoomController::~PlatformWebViewZoomController() = default;

QCoro::Task<> PlatformWebViewZoomController::enableZoom(const QWebEnginePage* page)
{
    // The identifier is read before the coroutine starts, so the page pointer is not kept across
    // the wait.
    return send(m_state, QStringLiteral("enableMagnification"), QStringLiteral("enable"),
        m_state->options.webViewIdentifier(page));
}

QCoro::Task<> PlatformWebViewZoomController::restoreZoom(const QWebEnginePage* page)
{
    return send(m_state, QStringLiteral("restoreMagnification"), QStringLiteral("restore"),
        m_state->options.webViewIdentifier(page));
}

QCoro::Task<std::optional<double>> PlatformWebViewZoomController::getZoom(
    const QWebEnginePage* page)
{
    return ask(m_state, QStringLiteral("getMagnification"), QStringLiteral("read"),
        m_state->options.webViewIdentifier(page), {});
}

QCoro::Task<std::optional<double>> PlatformWebViewZoomController::setZoom(
    const QWebEnginePage* page, double magnification, double /*currentZoom*/)
{
    QCborMap extra;
    extra.insert(QStringLiteral("magnification"), magnification);
    return ask(m_state, QStringLiteral("setMagnification"), QStringLiteral("set"),
        m_state->options.webViewIdentifier(page), extra);
}

PlatformWebViewZoomController::Release PlatformWebViewZoomController::listenToZoom(
    const QWebEnginePage* page, Listener listener)
{
    const std::optional<qint64> id = m_state->options.webViewIdentifier(page);
    // The listener is dropped here; the caller still gets a release it can call without a check.
    if (!id)
        return [] {};
    if (!m_state->handlerInstalled) {
        MethodChannel channel = m_state->channel();
        // Without a messenger the flag stays false, so a later listenToZoom() tries again. This
        // listener is registered all the same and hears reports once a handler is installed.
        if (channel.messenger()) {
            // A weak pointer, since a handler that owned the state would keep it alive for as long
            // as the channel keeps the handler.
            channel.setMethodCallHandler(
                [weak = std::weak_ptr<WebViewZoomState>(m_state)](
                    MethodCall call) { return handleHostCall(weak, std::move(call)); });
            m_state->handlerInstalled = true;
        }
    }
    const quint64 token = m_state->nextToken++;
    m_state->listeners[*id].emplace(token, std::move(listener));
    // Captures the identifier and token rather than the page or an iterator, which could both be
    // invalid by the time the release is called.
    return [weak = std::weak_ptr<WebViewZoomState>(m_state), id = *id, token] {
        const std::shared_ptr<WebViewZoomState> state = weak.lock();
        if (!state)
            return;
        const auto it = state->listeners.find(id);
        if (it == state->listeners.end())
            return;
        it->second.erase(token);
        // Removing the empty entry keeps the map from growing with every view ever listened to.
        if (it->second.empty())
            state->listeners.erase(it);
    };
}

} // namespace veloran
