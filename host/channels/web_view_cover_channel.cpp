/*
 * Holds one flag, written by method calls from the application and read through isCovered; no view
 * is touched here.
 */
#include "host/channels/web_view_cover_channel.h"

#include "host/channels/web_view_channel_support.h"

namespace veloran {

const QString WebViewCoverChannel::channelName = QStringLiteral("veloran/web_view_cover");

WebViewCoverChannel::WebViewCoverChannel() = default;

WebViewCoverChannel::~WebViewCoverChannel()
{
    // The handler captures this, so it is removed before the object goes.
    if (m_channel)
        m_channel->setMethodCallHandler({});
}

void WebViewCoverChannel::registerWith(BinaryMessenger* messenger)
{
    m_channel.emplace(channelName, messenger);
    m_channel->setMethodCallHandler(
        [this](MethodCall call) { return handleCall(std::move(call)); });
}

QCoro::Task<MethodResult> WebViewCoverChannel::handleCall(MethodCall call)
{
    // An unknown method leaves the flag as it was.
    if (call.method != QLatin1String("setCovered"))
        co_return MethodResult::notImplemented();
    // Anything but a true bool uncovers.
    const QCborValue covered = channelArguments(call.arguments).value(QLatin1String("covered"));
    m_isCovered = covered.isBool() && covered.toBool();
    co_return MethodResult::success();
}

} // namespace veloran
