#pragma once

#include "app/app_core_export.h"
#include "app/zoom/zoom_target.h"

#include <QPointer>
#include <QWebEnginePage>
#include <functional>

namespace veloran {

class PlatformWebViewZoomController;
class WebViewNavigationController;

// One web page as a ZoomTarget: the host's magnification of its view, from 1 to 3 without
// fit presets. It can zoom only while the page script is ready and the document allows
// zooming. Magnifications the host reports (pinches) arrive here too. The navigation
// controller and the zoom controller must outlive it.
class VELORAN_APP_CORE_EXPORT WebViewZoomTarget : public ZoomTarget
{
    Q_OBJECT

public:
    static constexpr double minimumZoom = 1.0;
    static constexpr double maximumZoom = 3.0;

    WebViewZoomTarget(WebViewNavigationController* navigation, QWebEnginePage* page,
        PlatformWebViewZoomController& zoomController, QObject* parent = nullptr);
    ~WebViewZoomTarget() override;

    bool isReady() const override;
    double zoom() const override { return m_zoom; }
    double minZoom() const override { return minimumZoom; }
    double maxZoom() const override { return maximumZoom; }
    const QList<ZoomFit>& fits() override { return m_fits; }
    // Clamped to [1, 3]; nothing while not ready. Completes once the host has answered.
    QCoro::Task<> setZoom(double zoom) override;

    // Stops all listening; later reports change nothing. Also done on destruction.
    void dispose();
    bool isDisposed() const { return m_disposed; }

private:
    void readZoom();
    void applyNativeZoom(double zoom);
    void handleNavigationChanged();

    QPointer<WebViewNavigationController> m_navigation;
    QPointer<QWebEnginePage> m_page;
    PlatformWebViewZoomController& m_zoomController;
    std::function<void()> m_stopListening;
    QMetaObject::Connection m_navigationConnection;
    bool m_disposed = false;
    double m_zoom = 1.0;
    bool m_wasReady = false;
    QList<ZoomFit> m_fits;
};

} // namespace veloran
