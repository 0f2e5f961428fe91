#pragma once

#include "engine/method_channel.h"
#include "host/channels/web_view_channel_support.h"
#include "host/host_export.h"

#include <QObject>

class QMouseEvent;

namespace veloran {

class BinaryMessenger;

// The "veloran/web_view_barrier" channel: while the application blocks (a popover is
// open), a click that begins on a web view is swallowed whole (press, drags and release,
// even when blocking ends in between) and reported once as "webViewClicked". A click that
// began elsewhere, or before blocking, passes whole. GUI thread only.
class VELORAN_HOST_EXPORT WebViewBarrierChannel : public QObject
{
    Q_OBJECT

public:
    static const QString channelName;

    explicit WebViewBarrierChannel(QObject* parent = nullptr);
    ~WebViewBarrierChannel() override;

    // Creates the channel, installs its handler and the application-wide click monitor.
    void registerWith(BinaryMessenger* messenger);

    bool isBlocking() const { return m_isBlocking; }
    bool isSwallowingClick() const { return m_isSwallowingClick; }

    // The monitor's decision for a mouse event on `receiver`; true swallows it.
    bool swallows(QObject* receiver, const QMouseEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<MethodResult> handleCall(MethodCall call);

    bool m_isBlocking = false;
    bool m_isSwallowingClick = false;
    WatchingChannelEnd m_end;
};

} // namespace veloran
