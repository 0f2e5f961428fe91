/*
 * Keeps the last known zoom of one page and emits changed() when it, or the state of the
 * navigation controller, changes. Values arrive from a read, from the listener or as the result of
 * setZoom(), and all pass through applyNativeZoom(). The zoom asked for is therefore not stored,
 * only the one reached.
 */
#include "app/web_pages/web_view_zoom_target.h"

#include "app/web_pages/platform_web_view_zoom_controller.h"
#include "app/web_pages/web_view_navigation_controller.h"
#include "engine/async.h"

#include <algorithm>

namespace veloran {

namespace {

// `apply` may hold a bare pointer to the target, so it runs only if the target still exists after
// the wait.
QCoro::Task<> readInto(QPointer<WebViewZoomTarget> target, QCoro::Task<std::optional<double>> read,
    std::function<void(double)> apply)
{
    const std::optional<double> zoom = co_await std::move(read);
    if (target && zoom)
        apply(*zoom);
}

} // namespace

WebViewZoomTarget::WebViewZoomTarget(WebViewNavigationController* navigation, QWebEnginePage* page,
    PlatformWebViewZoomController& zoomController, QObject* parent)
    : ZoomTarget(parent)
    , m_navigation(navigation)
    , m_page(page)
    , m_zoomController(zoomController)
{
    if (navigation) {
        m_navigationConnection = connect(navigation, &WebViewNavigationController::changed, this,
            &WebViewZoomTarget::handleNavigationChanged);
        // Taken over now, so that the first changed() from a controller already ready does not
        // repeat the read made below.
        m_wasReady = navigation->isReady();
    }
    m_stopListening = m_zoomController.listenToZoom(
        page, [target = QPointer<WebViewZoomTarget>(this)](double zoom) {
            if (target)
                target->applyNativeZoom(zoom);
        });
    readZoom();
}

WebViewZoomTarget::~WebViewZoomTarget()
{
    dispose();
}

bool WebViewZoomTarget::isReady() const
{
    return m_navigation && m_navigation->isReady() && m_navigation->isZoomAllowed();
}

QCoro::Task<> WebViewZoomTarget::setZoom(double zoom)
{
    if (!isReady() || m_disposed)
        co_return;
    const QPointer<WebViewZoomTarget> self(this);
    auto call = m_zoomController.setZoom(
        m_page.data(), std::clamp(zoom, minimumZoom, maximumZoom), m_zoom);
    // The target may be destroyed during this wait, so members are reached only through `self`
    // afterwards.
    const std::optional<double> reached = co_await std::move(call);
    if (self && reached)
        self->applyNativeZoom(*reached);
}

void WebViewZoomTarget::dispose()
{
    if (m_disposed)
        return;
    // Set first, so a zoom that still arrives from a pending read is ignored by applyNativeZoom().
    m_disposed = true;
    disconnect(m_navigationConnection);
    if (m_stopListening)
        m_stopListening();
    m_stopListening = {};
}

void WebViewZoomTarget::readZoom()
{
    detach(readInto(this, m_zoomController.getZoom(m_page.data()),
        [this](double zoom) { applyNativeZoom(zoom); }));
}

void WebViewZoomTarget::applyNativeZoom(double zoom)
{
    // The same value can arrive both from the listener and from setZoom(); only the first one
    // emits changed().
    if (m_disposed || zoom == m_zoom)
        return;
    m_zoom = zoom;
    emit changed();
}

void WebViewZoomTarget::handleNavigationChanged()
{
    if (!m_navigation)
        return;
    const bool ready = m_navigation->isReady();
    // Reads only on the step from not ready to ready, which comes again with each new document,
    // and not on every scroll or search change.
    if (ready && !m_wasReady)
        readZoom();
    m_wasReady = ready;
    if (!m_disposed)
        emit changed();
}

} // namespace veloran
