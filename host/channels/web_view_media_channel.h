#pragma once

#include "engine/method_channel.h"
#include "host/channels/web_view_channel_support.h"
#include "host/host_export.h"

#include <QObject>
#include <chrono>
#include <optional>

class QWebEngineView;

namespace veloran {

class BinaryMessenger;

// The "veloran/web_view_media" channel: "pauseAllMedia" pauses every audio and video
// element of a view's page, in all its frames, and mutes the page until the view is shown
// again, then answers whether anything still plays ("playing" or "paused"). GUI thread only.
class VELORAN_HOST_EXPORT WebViewMediaChannel : public QObject
{
    Q_OBJECT

public:
    static const QString channelName;
    static constexpr std::chrono::milliseconds scriptTimeout {2000};

    explicit WebViewMediaChannel(WebViewLookup lookup, QObject* parent = nullptr);
    ~WebViewMediaChannel() override;

    void registerWith(BinaryMessenger* messenger);

    // "playing" while any element of the top document still plays after the pause, or, when
    // the page does not answer in time, when the engine heard it; "paused" otherwise.
    QCoro::Task<QString> pauseAllMedia(QWebEngineView* view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<MethodResult> handleCall(MethodCall call);

    WebViewLookup m_lookup;
    std::optional<MethodChannel> m_channel;
};

} // namespace veloran
