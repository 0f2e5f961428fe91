/*
 * Puts each channel through the same steps: open it on the host end of a messenger pair, call it
 * from the application's end, destroy it and call again. The first answer may be anything but
 * not-implemented, and the second must be exactly that.
 */
#include "host/channels/web_view_barrier_channel.h"
#include "host/channels/web_view_channel_test_support.h"
#include "host/channels/web_view_zoom_channel.h"

#include <functional>

namespace veloran::test {
namespace {

// The channels that watch the whole application take their handler with them when they go:
// the application's calls then answer not-implemented instead of reaching a destroyed object.
TEST(WatchingChannelEnd, AChannelThatWentAnswersNothingMore)
{
    struct Case
    {
        QString channelName;
        QString method;
        // Hands the channel over as a plain QObject, so one loop can own and destroy either type;
        // QObject's virtual destructor picks the right one.
        std::function<std::unique_ptr<QObject>(BinaryMessenger*)> open;
    };
    const Case cases[] = {
        {WebViewBarrierChannel::channelName, QStringLiteral("setBlocking"),
            [](BinaryMessenger* messenger) {
                auto channel = std::make_unique<WebViewBarrierChannel>();
                channel->registerWith(messenger);
                return std::unique_ptr<QObject>(std::move(channel));
            }},
        {WebViewZoomChannel::channelName, QStringLiteral("getMagnification"),
            [](BinaryMessenger* messenger) {
                // A lookup that finds no view is enough here: an error answer still shows that a
                // handler is in place.
                auto channel = std::make_unique<WebViewZoomChannel>(
                    [](qint64) -> QWebEngineView* { return nullptr; });
                channel->registerWith(messenger);
                return std::unique_ptr<QObject>(std::move(channel));
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channelName.toStdString());
        HostChannelEnds ends(c.channelName);
        std::unique_ptr<QObject> channel = c.open(ends.hostEnd());
        EXPECT_FALSE(ends.call(c.method).isNotImplemented());
        channel.reset();
        EXPECT_TRUE(ends.call(c.method).isNotImplemented());
    }
}

} // namespace
} // namespace veloran::test
