#pragma once

#include "engine/method_channel.h"
#include "engine/method_result.h"
#include "host/host_export.h"

#include <QCborMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QWebEnginePage;
class QWebEngineView;

namespace veloran {

class WebViewFactory;

// Finds the web view the application names by its `webViewId`; null when there is none (any
// more). Called anew on every call: the host keeps no view of its own.
using WebViewLookup = std::function<QWebEngineView*(qint64 webViewId)>;

// The lookup through the web-view plug-in, which the host holds only weakly.
VELORAN_HOST_EXPORT WebViewLookup webViewLookupThrough(std::weak_ptr<WebViewFactory> factory);

// The arguments as a map; an empty map for anything else.
VELORAN_HOST_EXPORT QCborMap channelArguments(const QCborValue& arguments);
// A number of either kind under `key`; none when missing or not a number.
VELORAN_HOST_EXPORT std::optional<double> channelNumber(const QCborMap& arguments, const char* key);
// The view named by "webViewId" (an integer, or a double with an integral value); null
// when it is missing, not a number or names no view.
VELORAN_HOST_EXPORT QWebEngineView* channelWebView(
    const QCborMap& arguments, const WebViewLookup& lookup);

// "WEBVIEW_NOT_FOUND" / "No webview for the given identifier.".
VELORAN_HOST_EXPORT MethodResult webViewNotFound();

// The web view `object` belongs to (itself or its nearest ancestor), or null.
VELORAN_HOST_EXPORT QWebEngineView* webViewContaining(QObject* object);

// Runs `script` in the page's application world (the page's own scripts cannot see it) and
// completes with its value; none when the page is gone or does not answer in time.
VELORAN_HOST_EXPORT QCoro::Task<std::optional<QVariant>> runHostScript(
    QPointer<QWebEnginePage> page, QString script, std::chrono::milliseconds timeout);

// A host object's end of its method channel, for an object that also watches every event of
// the application: `open` creates the channel and hands its calls to `handler`,
// `watchApplication` installs `filter` on the application once. Both are taken away when the
// end goes; declared after everything the handler and the filter use, it goes before that.
class VELORAN_HOST_EXPORT WatchingChannelEnd
{
public:
    WatchingChannelEnd() = default;
    ~WatchingChannelEnd();
    WatchingChannelEnd(const WatchingChannelEnd&) = delete;
    WatchingChannelEnd& operator=(const WatchingChannelEnd&) = delete;

    void open(const QString& name, BinaryMessenger* messenger, MethodChannel::Handler handler);
    void watchApplication(QObject* filter);

    // The channel once opened, else null.
    MethodChannel* channel() { return m_channel ? &*m_channel : nullptr; }

private:
    std::optional<MethodChannel> m_channel;
    QObject* m_filter = nullptr;
};

namespace detail {
// Carries a script's answer from the engine's callback to the waiting coroutine.
class ScriptAnswer : public QObject
{
    Q_OBJECT
public:
    std::optional<QVariant> value;
signals:
    void answered();
};
} // namespace detail

} // namespace veloran
