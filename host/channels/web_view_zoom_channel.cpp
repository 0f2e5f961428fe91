#include "host/channels/web_view_zoom_channel.h"

#include "engine/async.h"

#include <QNativeGestureEvent>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace veloran {

namespace {

constexpr double preciseFactor = 0.005;
constexpr double lineFactor = 0.1;
// Qt's angle delta for one notch of a wheel, in eighths of a degree.
constexpr double notch = 120.0;
// The restored magnification must differ by more than this to be set again.
constexpr double restoreTolerance = 0.001;

// Once the engine has laid the page out at the new zoom (its viewport then measures the
// expected width in CSS pixels), scrolls to `scroll` (CSS pixels).
QString scrollAfterZoomScript(QPointF scroll, double zoom, int viewWidth)
{
    return QStringLiteral(R"JS((function (x, y, zoom, width) {
  var tries = 0;
  function settle() {
    if (Math.abs(window.innerWidth - width / zoom) > 2 && tries++ < 30) {
      window.requestAnimationFrame(settle);
      return;
    }
    window.scrollTo(x, y);
  }
  settle();
})(%1, %2, %3, %4))JS")
        .arg(scroll.x())
        .arg(scroll.y())
        .arg(zoom)
        .arg(viewWidth);
}

} // namespace

const QString WebViewZoomChannel::channelName = QStringLiteral("veloran/web_view_zoom");

WebViewZoomChannel::WebViewZoomChannel(WebViewLookup lookup, QObject* parent)
    : QObject(parent)
    , m_lookup(std::move(lookup))
{ }

WebViewZoomChannel::~WebViewZoomChannel() = default;

void WebViewZoomChannel::registerWith(BinaryMessenger* messenger)
{
    m_end.open(
        channelName, messenger, [this](MethodCall call) { return handleCall(std::move(call)); });
    m_end.watchApplication(this);
}

double WebViewZoomChannel::wheelZoomTarget(double current, double deltaY, bool precise)
{
    const double k = precise ? preciseFactor : lineFactor;
    return std::clamp(current * std::exp(deltaY * k), minimumMagnification, maximumMagnification);
}

double WebViewZoomChannel::pinchZoomTarget(double current, double scaleDelta)
{
    if (!std::isfinite(scaleDelta))
        return current;
    return std::clamp(
        current * (1.0 + scaleDelta), minimumPinchMagnification, maximumPinchMagnification);
}

QPointF WebViewZoomChannel::magnificationCentre(QPointF anchor, double ratio)
{
    return anchor * (1.0 / ratio - 1.0);
}

WebViewZoomChannel::ViewState& WebViewZoomChannel::stateOf(QWebEngineView* view)
{
    const auto found = m_views.find(view);
    if (found != m_views.end())
        return found->second;
    // Entries go with their view.
    connect(view, &QObject::destroyed, this, [this, view] { m_views.erase(view); });
    return m_views[view];
}

std::optional<double> WebViewZoomChannel::chosenMagnification(const QWebEngineView* view) const
{
    const auto found = m_views.find(view);
    return found == m_views.end() ? std::nullopt : found->second.chosen;
}

bool WebViewZoomChannel::isEnabled(const QWebEngineView* view) const
{
    const auto found = m_views.find(view);
    return found != m_views.end() && found->second.enabled;
}

QCoro::Task<MethodResult> WebViewZoomChannel::handleCall(MethodCall call)
{
    const QString& method = call.method;
    if (method != QLatin1String("enableMagnification")
        && method != QLatin1String("restoreMagnification")
        && method != QLatin1String("getMagnification")
        && method != QLatin1String("setMagnification"))
        co_return MethodResult::notImplemented();
    const QCborMap arguments = channelArguments(call.arguments);
    QWebEngineView* view = channelWebView(arguments, m_lookup);
    if (!view)
        co_return webViewNotFound();

    if (method == QLatin1String("enableMagnification")) {
        ViewState& state = stateOf(view);
        state.enabled = true;
        state.webViewId = arguments.value(QLatin1String("webViewId")).toInteger();
        co_return MethodResult::success();
    }
    if (method == QLatin1String("restoreMagnification")) {
        restoreMagnification(view);
        co_return MethodResult::success();
    }
    if (method == QLatin1String("getMagnification"))
        co_return MethodResult::success(view->zoomFactor());

    const std::optional<double> magnification = channelNumber(arguments, "magnification");
    if (!magnification || !std::isfinite(*magnification))
        co_return MethodResult::error(
            QStringLiteral("BAD_ARGUMENTS"), QStringLiteral("No magnification given."));
    co_return MethodResult::success(setMagnification(view, *magnification));
}

double WebViewZoomChannel::setMagnification(QWebEngineView* view, double magnification)
{
    const double m = std::clamp(magnification, minimumMagnification, maximumMagnification);
    if (m != view->zoomFactor())
        applyMagnification(view, m, QPointF(view->width() * 0.5, view->height() * 0.5));
    stateOf(view).chosen = m;
    return view->zoomFactor();
}

void WebViewZoomChannel::applyMagnification(QWebEngineView* view, double target, QPointF anchor)
{
    QWebEnginePage* page = view->page();
    const double current = view->zoomFactor();
    // The content under the anchor stays there: the view moves by the magnification's
    // centre point, measured in view pixels at the old zoom. The page reports its scroll
    // position in view pixels and scrolls in CSS pixels (view pixels / zoom).
    const QPointF centre = magnificationCentre(anchor, target / current);
    const QPointF scroll = (page->scrollPosition() - centre) / current;
    view->setZoomFactor(target);
    page->runJavaScript(
        scrollAfterZoomScript(scroll, target, view->width()), QWebEngineScript::ApplicationWorld);
}

void WebViewZoomChannel::restoreMagnification(QWebEngineView* view)
{
    const std::optional<double> chosen = chosenMagnification(view);
    if (!chosen || std::abs(*chosen - view->zoomFactor()) <= restoreTolerance)
        return;
    view->setZoomFactor(*chosen);
    reportMagnification(view);
}

void WebViewZoomChannel::reportMagnification(QWebEngineView* view)
{
    const auto found = m_views.find(view);
    MethodChannel* const channel = m_end.channel();
    if (!channel || found == m_views.end() || !found->second.webViewId)
        return;
    QCborMap arguments;
    arguments.insert(QStringLiteral("webViewId"), *found->second.webViewId);
    arguments.insert(QStringLiteral("magnification"), view->zoomFactor());
    detach(channel->invokeMethod(QStringLiteral("magnificationChanged"), arguments));
}

QWebEngineView* WebViewZoomChannel::magnifiableWebView(QObject* receiver) const
{
    QWebEngineView* view = webViewContaining(receiver);
    return view && view->isVisible() && isEnabled(view) ? view : nullptr;
}

bool WebViewZoomChannel::zoomWithCommandWheel(QObject* receiver, QWheelEvent* event)
{
    const Qt::ScrollPhase phase = event->phase();
    const bool plain = phase == Qt::NoScrollPhase;
    const bool precise = !event->pixelDelta().isNull();
    const QPointF delta
        = precise ? QPointF(event->pixelDelta()) : QPointF(event->angleDelta()) / notch;
    if (plain || phase == Qt::ScrollBegin) {
        const bool command = event->modifiers().testFlag(Qt::ControlModifier);
        m_gestureWebView = command && std::abs(delta.y()) >= std::abs(delta.x())
            ? magnifiableWebView(receiver)
            : nullptr;
    }
    QWebEngineView* view = m_gestureWebView;
    if (!view)
        return false;
    if (phase != Qt::ScrollMomentum) {
        const QPointF point = view->mapFromGlobal(event->globalPosition());
        zoom(view, point, delta.y(), precise);
    }
    if (plain || phase == Qt::ScrollEnd)
        m_gestureWebView = nullptr;
    // Every event of a captured gesture, momentum included, stays away from the page.
    return true;
}

void WebViewZoomChannel::zoom(
    QWebEngineView* view, QPointF pointInView, double deltaY, bool precise)
{
    if (deltaY == 0)
        return;
    const double current = view->zoomFactor();
    const double target = wheelZoomTarget(current, deltaY, precise);
    if (target / current == 1.0)
        return;
    applyMagnification(view, target, pointInView);
    stateOf(view).chosen = target;
    reportMagnification(view);
}

bool WebViewZoomChannel::zoomWithPinch(QObject* receiver, QNativeGestureEvent* event)
{
    const Qt::NativeGestureType type = event->gestureType();
    if (type != Qt::ZoomNativeGesture && type != Qt::SmartZoomNativeGesture)
        return false;
    // The engine would turn a pinch into its own page scale, which the zoom factor, the zoom
    // popover and the restore after a load know nothing of: no pinch reaches a web view.
    if (!webViewContaining(receiver))
        return false;
    // Accepted, or the application hands it on to the view's parents.
    event->accept();
    QWebEngineView* view = magnifiableWebView(receiver);
    if (!view || type != Qt::ZoomNativeGesture)
        return true;
    const double current = view->zoomFactor();
    const double target = pinchZoomTarget(current, event->value());
    if (target == current)
        return true;
    applyMagnification(view, target, view->mapFromGlobal(event->globalPosition()));
    stateOf(view).chosen = target;
    reportMagnification(view);
    return true;
}

bool WebViewZoomChannel::eventFilter(QObject* watched, QEvent* event)
{
    // Widgets only: the window hands each event on to the widget under the pointer.
    if (!watched->isWidgetType())
        return false;
    if (event->type() == QEvent::Wheel)
        return zoomWithCommandWheel(watched, static_cast<QWheelEvent*>(event));
    if (event->type() == QEvent::NativeGesture)
        return zoomWithPinch(watched, static_cast<QNativeGestureEvent*>(event));
    return false;
}

} // namespace veloran
