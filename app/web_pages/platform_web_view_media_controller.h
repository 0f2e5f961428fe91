#pragma once

#include "app/app_core_export.h"
#include "app/web_pages/web_view_platform.h"

#include <QString>
#include <QVariant>
#include <chrono>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class QWebEnginePage;

namespace veloran {

class Clock;

namespace detail {
struct WebViewMediaState;
}

// What pausing a web page's media achieved.
enum class WebViewMediaPauseOutcome { paused, unverified, stillPlaying, failed };

// "WebViewMediaPauseOutcome." followed by the value's name.
VELORAN_APP_CORE_EXPORT QString toString(WebViewMediaPauseOutcome outcome);

// Pauses everything a web page plays: a script in the page pauses its audio and video (and
// asks embedded players to pause), then the host over "veloran/web_view_media". Steps of
// one page run one at a time, in call order; pages do not wait for each other. Nothing
// here throws; each failed step is logged as one line. GUI thread only.
class VELORAN_APP_CORE_EXPORT PlatformWebViewMediaController
{
public:
    static constexpr const char* channelName = "veloran/web_view_media";
    static constexpr std::chrono::milliseconds defaultTimeout {3000};
    // The script that pauses the page's media; answers how many stay playing.
    static const QString& pauseScript();

    // Runs a script in the page and completes with its value.
    using ScriptRunner = std::function<QCoro::Task<QVariant>(QWebEnginePage* page, QString script)>;

    struct Options
    {
        WebViewServiceOptions service;
        ScriptRunner runScript; // default: the page's application world
        std::chrono::milliseconds timeout = defaultTimeout; // for the script and the host each
        Clock* clock = nullptr; // default: the system clock
    };

    explicit PlatformWebViewMediaController(Options options);
    ~PlatformWebViewMediaController();
    PlatformWebViewMediaController(const PlatformWebViewMediaController&) = delete;
    PlatformWebViewMediaController& operator=(const PlatformWebViewMediaController&) = delete;

    QCoro::Task<WebViewMediaPauseOutcome> pauseAllMedia(QWebEnginePage* page);
    // Completes once the page's pauses asked for before it have finished; restarts nothing.
    QCoro::Task<> resume(QWebEnginePage* page);

private:
    std::shared_ptr<detail::WebViewMediaState> m_state;
};

} // namespace veloran
