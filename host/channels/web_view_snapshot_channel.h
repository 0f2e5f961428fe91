#pragma once

#include "engine/method_channel.h"
#include "host/channels/web_view_channel_support.h"
#include "host/host_export.h"

#include <QByteArray>
#include <QRectF>
#include <optional>

class QWebEngineView;

namespace veloran {

class BinaryMessenger;

// The "veloran/web_view_snapshot" channel: a PNG picture of a rectangle of a web view (view
// coordinates, origin top left, logical pixels) with `scale` image pixels per logical pixel,
// showing what is on screen now. GUI thread only.
class VELORAN_HOST_EXPORT WebViewSnapshotChannel
{
public:
    static const QString channelName;
    // Larger pictures are refused rather than allocated.
    static constexpr int maximumSide = 16384;

    explicit WebViewSnapshotChannel(WebViewLookup lookup);
    ~WebViewSnapshotChannel();
    WebViewSnapshotChannel(const WebViewSnapshotChannel&) = delete;
    WebViewSnapshotChannel& operator=(const WebViewSnapshotChannel&) = delete;

    void registerWith(BinaryMessenger* messenger);

    // The PNG bytes; none when the view gives no picture.
    static std::optional<QByteArray> snapshot(QWebEngineView* view, QRectF rect, double scale);

private:
    QCoro::Task<MethodResult> handleCall(MethodCall call);

    WebViewLookup m_lookup;
    std::optional<MethodChannel> m_channel;
};

} // namespace veloran
