#pragma once

#include "app/app_core_export.h"
#include "app/web_pages/web_view_platform.h"
#include "engine/method_result.h"

#include <QCborMap>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QWebEnginePage;

namespace veloran {

namespace detail {
struct WebViewZoomState;
}

// The magnification of embedded web views, kept by the host over "veloran/web_view_zoom".
// Nothing here throws: a failed call is logged as one line and gives nothing or none.
// Pages without a `webViewId` are skipped. GUI thread only.
class VELORAN_APP_CORE_EXPORT PlatformWebViewZoomController
{
public:
    using Listener = std::function<void(double magnification)>;
    using Release = std::function<void()>;

    static constexpr const char* channelName = "veloran/web_view_zoom";

    explicit PlatformWebViewZoomController(WebViewServiceOptions options = {});
    ~PlatformWebViewZoomController();
    PlatformWebViewZoomController(const PlatformWebViewZoomController&) = delete;
    PlatformWebViewZoomController& operator=(const PlatformWebViewZoomController&) = delete;

    QCoro::Task<> enableZoom(const QWebEnginePage* page);
    QCoro::Task<> restoreZoom(const QWebEnginePage* page);
    QCoro::Task<std::optional<double>> getZoom(const QWebEnginePage* page);
    // The magnification the host reached; `currentZoom` is the caller's and not sent.
    QCoro::Task<std::optional<double>> setZoom(
        const QWebEnginePage* page, double magnification, double currentZoom);
    // The listener hears the host's "magnificationChanged" reports for the page's view until
    // the release is called (more calls change nothing). The first listener of the run
    // installs the channel's handler.
    Release listenToZoom(const QWebEnginePage* page, Listener listener);

private:
    // Shared with calls in flight and releases, which may outlive the controller.
    std::shared_ptr<detail::WebViewZoomState> m_state;
};

} // namespace veloran
