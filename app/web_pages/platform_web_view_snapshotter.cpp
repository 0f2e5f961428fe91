/*
 * Asks the host for a picture of part of a web view and returns its bytes. snapshot() turns away
 * requests that cannot give a picture, then take() makes the call and keeps the record of the last
 * failure. That record sits in a state shared with the running calls, so a late reply can still
 * update it after the snapshotter is gone.
 */
#include "app/web_pages/platform_web_view_snapshotter.h"

#include "engine/method_channel.h"

#include <QCborMap>

namespace veloran {

namespace detail {
struct WebViewSnapshotState
{
    WebViewServiceOptions options;
    // The last logged failure with its view identifier; none after a success, so the next failure
    // is logged again.
    std::optional<QString> lastFailure;
};
} // namespace detail

namespace {

using detail::WebViewSnapshotState;

QCoro::Task<std::optional<QByteArray>> take(
    std::shared_ptr<WebViewSnapshotState> state, qint64 id, QRectF rect, double scale)
{
    QCborMap arguments;
    arguments.insert(QStringLiteral("webViewId"), id);
    arguments.insert(QStringLiteral("x"), rect.left());
    arguments.insert(QStringLiteral("y"), rect.top());
    arguments.insert(QStringLiteral("width"), rect.width());
    arguments.insert(QStringLiteral("height"), rect.height());
    arguments.insert(QStringLiteral("scale"), scale);
    MethodChannel channel(
        QString::fromLatin1(PlatformWebViewSnapshotter::channelName), state->options.messenger());
    auto call = channel.invokeMethod(QStringLiteral("snapshot"), arguments);
    const MethodResult result = co_await std::move(call);
    // A successful reply without a byte array is treated as a failure too.
    if (result.isSuccess() && result.value().isByteArray()) {
        state->lastFailure.reset();
        co_return result.value().toByteArray();
    }
    const QString error
        = result.isSuccess() ? QStringLiteral("the reply holds no image") : result.describe();
    // The identifier is part of the key: if view 7 fails twice with the same error, one line is
    // logged, while the same error from view 8 is logged anew.
    const QString key = QString::number(id) + QStringLiteral(": ") + error;
    if (state->lastFailure != key) {
        state->lastFailure = key;
        state->options.log(
            QStringLiteral("Unable to take a snapshot of web view ") + key, QString());
    }
    co_return std::nullopt;
}

} // namespace

PlatformWebViewSnapshotter::PlatformWebViewSnapshotter(WebViewServiceOptions options)
    : m_state(std::make_shared<WebViewSnapshotState>())
{
    m_state->options = withAbsentWebViewServicesAsNone(std::move(options));
}

PlatformWebViewSnapshotter::~PlatformWebViewSnapshotter() = default;

QCoro::Task<std::optional<QByteArray>> PlatformWebViewSnapshotter::snapshot(
    const QWebEnginePage* page, QRectF rect, double scale)
{
    // The page is used only here, before anything is awaited, so it may be destroyed while the
    // host works.
    const std::optional<qint64> id = m_state->options.webViewIdentifier(page);
    // Written as negations so that NaN counts as empty.
    if (!id || !(rect.width() > 0) || !(rect.height() > 0) || !(scale > 0))
        co_return std::nullopt;
    auto call = take(m_state, *id, rect, scale);
    co_return co_await std::move(call);
}

} // namespace veloran
