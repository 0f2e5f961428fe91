#pragma once

#include "engine/method_channel.h"
#include "host/host_export.h"

#include <optional>

namespace veloran {

class BinaryMessenger;

// The "veloran/web_view_cover" channel: whether the application draws something over the
// embedded web views. The application's overlays are widgets above the views, which take
// the pointer's events themselves, so the host only keeps the state (read by the other
// channels). GUI thread only.
class VELORAN_HOST_EXPORT WebViewCoverChannel
{
public:
    static const QString channelName;

    WebViewCoverChannel();
    ~WebViewCoverChannel();
    WebViewCoverChannel(const WebViewCoverChannel&) = delete;
    WebViewCoverChannel& operator=(const WebViewCoverChannel&) = delete;

    void registerWith(BinaryMessenger* messenger);
    bool isCovered() const { return m_isCovered; }

private:
    QCoro::Task<MethodResult> handleCall(MethodCall call);

    std::optional<MethodChannel> m_channel;
    bool m_isCovered = false;
};

} // namespace veloran
