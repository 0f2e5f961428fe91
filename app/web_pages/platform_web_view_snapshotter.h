#pragma once

#include "app/app_core_export.h"
#include "app/web_pages/web_view_platform.h"

#include <QByteArray>
#include <QRectF>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QWebEnginePage;

namespace veloran {

namespace detail {
struct WebViewSnapshotState;
}

// PNG pictures of part of a web view, taken by the host over "veloran/web_view_snapshot"
// for the magnifying glass. A failure is logged once until a snapshot succeeds or the error
// changes, so a failure repeating on every refresh fills no log. GUI thread only.
class VELORAN_APP_CORE_EXPORT PlatformWebViewSnapshotter
{
public:
    static constexpr const char* channelName = "veloran/web_view_snapshot";

    explicit PlatformWebViewSnapshotter(WebViewServiceOptions options = {});
    ~PlatformWebViewSnapshotter();
    PlatformWebViewSnapshotter(const PlatformWebViewSnapshotter&) = delete;
    PlatformWebViewSnapshotter& operator=(const PlatformWebViewSnapshotter&) = delete;

    // `rect` in the view's logical coordinates (origin top left), `scale` image pixels per
    // logical pixel. None, without asking the host, for an empty rectangle or a scale not
    // above 0; none on failure.
    QCoro::Task<std::optional<QByteArray>> snapshot(
        const QWebEnginePage* page, QRectF rect, double scale);

private:
    std::shared_ptr<detail::WebViewSnapshotState> m_state;
};

} // namespace veloran
