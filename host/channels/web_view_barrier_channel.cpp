/*
 * Keeps mouse clicks away from web views on request. Method calls set a blocking flag, which the
 * application-wide event filter consults when a button goes down. The outcome is held in a second
 * flag, and the moves and the release that follow obey that one instead. registerWith has to run
 * first, since it connects both the calls and the filter.
 */
#include "host/channels/web_view_barrier_channel.h"

#include "engine/async.h"
#include "host/channels/web_view_channel_support.h"

#include <QMouseEvent>
#include <QWebEngineView>

namespace veloran {

const QString WebViewBarrierChannel::channelName = QStringLiteral("veloran/web_view_barrier");

WebViewBarrierChannel::WebViewBarrierChannel(QObject* parent)
    : QObject(parent)
{ }

WebViewBarrierChannel::~WebViewBarrierChannel() = default;

void WebViewBarrierChannel::registerWith(BinaryMessenger* messenger)
{
    m_end.open(
        channelName, messenger, [this](MethodCall call) { return handleCall(std::move(call)); });
    m_end.watchApplication(this);
}

QCoro::Task<MethodResult> WebViewBarrierChannel::handleCall(MethodCall call)
{
    if (call.method != QLatin1String("setBlocking"))
        co_return MethodResult::notImplemented();
    // Anything but a true bool ends blocking.
    const QCborValue blocking = channelArguments(call.arguments).value(QLatin1String("blocking"));
    m_isBlocking = blocking.isBool() && blocking.toBool();
    co_return MethodResult::success();
}

bool WebViewBarrierChannel::swallows(QObject* receiver, const QMouseEvent* event)
{
    switch (event->type()) {
    // Qt sends the second press of a double click as MouseButtonDblClick, so either type can begin
    // a click, and a blocked double click is reported twice.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        if (!m_isBlocking)
            return false;
        const QWebEngineView* view = webViewContaining(receiver);
        if (!view || !view->isVisible())
            return false;
        m_isSwallowingClick = true;
        // An event filter must answer at once, so the call is started and its reply is not
        // awaited.
        if (MethodChannel* channel = m_end.channel())
            detach(channel->invokeMethod(QStringLiteral("webViewClicked")));
        return true;
    }
    case QEvent::MouseButtonRelease: {
        // Neither the receiver nor the blocking flag is looked at: a release belongs to the press
        // before it, wherever the pointer is now.
        const bool swallowed = m_isSwallowingClick;
        m_isSwallowingClick = false;
        return swallowed;
    }
    case QEvent::MouseMove:
        // Moves with no button held pass even while the flag is set, so hovering still works if a
        // release never arrived.
        return m_isSwallowingClick && event->buttons() != Qt::NoButton;
    default:
        return false;
    }
}

bool WebViewBarrierChannel::eventFilter(QObject* watched, QEvent* event)
{
    // Widgets only: the window passes every event on to them, and keeps its own record of
    // which widget holds the pressed button.
    if (!watched->isWidgetType())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        return swallows(watched, static_cast<QMouseEvent*>(event));
    default:
        return false;
    }
}

} // namespace veloran
