#pragma once

#include "engine/method_channel.h"
#include "host/channels/web_view_channel_support.h"
#include "host/host_export.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QWebEngineView>
#include <optional>
#include <unordered_map>

class QNativeGestureEvent;
class QWheelEvent;
class QWebEngineView;

namespace veloran {

class BinaryMessenger;

// The "veloran/web_view_zoom" channel: the magnification of the embedded web views (their
// zoom factor), and the user's Ctrl + wheel zoom and pinches over views the application
// enabled. A view remembers the magnification last chosen for it, which "restoreMagnification"
// puts back after a load. Reports ("magnificationChanged") come only from enabled views and
// only for changes the user made. No pinch reaches a web view's engine, which would scale its
// page on its own instead. GUI thread only.
class VELORAN_HOST_EXPORT WebViewZoomChannel : public QObject
{
    Q_OBJECT

public:
    static const QString channelName;
    static constexpr double minimumMagnification = 1.0;
    static constexpr double maximumMagnification = 3.0;
    // A pinch is bounded by the engine's own zoom range, not by the one above.
    static constexpr double minimumPinchMagnification = 0.25;
    static constexpr double maximumPinchMagnification = 5.0;

    explicit WebViewZoomChannel(WebViewLookup lookup, QObject* parent = nullptr);
    ~WebViewZoomChannel() override;

    // Creates the channel and installs its handler, then the application-wide wheel and
    // pinch monitor.
    void registerWith(BinaryMessenger* messenger);

    // Pure arithmetic of a wheel zoom. `deltaY` counts lines for a notched wheel and pixels
    // for precise deltas; the result is clamped to the magnification range.
    static double wheelZoomTarget(double current, double deltaY, bool precise);
    // A pinch step: the gesture's `scaleDelta` (0.05 for 5 % larger) applied to `current`,
    // within the pinch range.
    static double pinchZoomTarget(double current, double scaleDelta);
    // The point, relative to the view's top left, that a change by `ratio` (new / old)
    // keeps in place when zooming about `anchor`: anchor × (1 / ratio − 1).
    static QPointF magnificationCentre(QPointF anchor, double ratio);

    // Sets the view's magnification (clamped) about its centre and remembers it; answers
    // the magnification afterwards. Reports nothing.
    double setMagnification(QWebEngineView* view, double magnification);
    std::optional<double> chosenMagnification(const QWebEngineView* view) const;
    bool isEnabled(const QWebEngineView* view) const;

    // The wheel monitor's decision for an event on `receiver`; true swallows it.
    bool zoomWithCommandWheel(QObject* receiver, QWheelEvent* event);
    // The pinch monitor's decision for a gesture on `receiver`; true swallows it. A pinch over
    // any web view is swallowed; over an enabled one it changes the magnification about the
    // fingers and is remembered and reported.
    bool zoomWithPinch(QObject* receiver, QNativeGestureEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct ViewState
    {
        std::optional<double> chosen;
        std::optional<qint64> webViewId;
        bool enabled = false;
    };

    QCoro::Task<MethodResult> handleCall(MethodCall call);
    ViewState& stateOf(QWebEngineView* view);
    QWebEngineView* magnifiableWebView(QObject* receiver) const;
    void zoom(QWebEngineView* view, QPointF pointInView, double deltaY, bool precise);
    // Applies `target` keeping the content under `anchor` (view coordinates) in place.
    void applyMagnification(QWebEngineView* view, double target, QPointF anchor);
    void restoreMagnification(QWebEngineView* view);
    void reportMagnification(QWebEngineView* view);

    WebViewLookup m_lookup;
    std::unordered_map<const QWebEngineView*, ViewState> m_views;
    QPointer<QWebEngineView> m_gestureWebView;
    WatchingChannelEnd m_end;
};

} // namespace veloran
