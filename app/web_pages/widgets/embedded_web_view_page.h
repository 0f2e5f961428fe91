#pragma once

#include "app/app_export.h"
#include "app/common/coalesced_call.h"
#include "app/web_pages/web_resource_error.h"
#include "app/web_pages/web_view_destination_navigation_state.h"
#include "app/web_pages/widgets/resources_web_view_panel_arguments.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QProgressBar;
class QWebEnginePage;
class QWebEngineView;

namespace veloran {

class CircularProgressIndicator;
class PlatformWebViewMediaController;
class PlatformWebViewZoomController;
class WebViewErrorCard;
class WebViewNavigationController;
class WebViewUnsupportedPanel;
class WebViewZoomTarget;

// What a web page works with. An empty member means the page does without it: no web view
// (the page shows that the platform has none), no opening in the browser, no zoom, no media
// pausing, no log lines.
struct EmbeddedWebViewPageOptions
{
    // Makes the web view (its page is the page's controller), or null when it cannot.
    std::function<QWebEngineView*(QWidget* parent)> controllerBuilder;
    // Whether a web view can be made at all; empty: whether there is a controllerBuilder.
    std::function<bool()> isWebViewAvailable;
    // Opens the address in the user's default application for it; answers whether it did.
    std::function<QCoro::Task<bool>(QUrl)> externalUrlLauncher;
    // Shared by the pages of one composition.
    std::shared_ptr<PlatformWebViewZoomController> zoomController;
    std::shared_ptr<PlatformWebViewMediaController> mediaController;
    std::function<void(const QString& message, const QString& stackTrace)> log;
    // Videos that start playing go full screen (the run's setting, read when composed).
    bool playVideosInFullScreen = false;
};

// One of the six web resources inside the window: the web view, with the page-script bridge
// and zoom target over it, a progress bar along the top and a spinner while loading, and an
// error card over the view when a load fails. Its history and bridge objects reach the shell
// as reports (at most one per frame, dropped when a newer navigation read superseded it);
// its media is paused while it is not the page the user sees. Results of waits are applied
// only while the page exists and, for media, only while its activity is unchanged. The web
// view is made, and starts loading, right after the window's first frame.
class VELORAN_APP_EXPORT EmbeddedWebViewPage : public QWidget
{
    Q_OBJECT

public:
    EmbeddedWebViewPage(ResourcesWebViewPanelArguments arguments,
        EmbeddedWebViewPageOptions options, QWidget* parent);
    ~EmbeddedWebViewPage() override;

    // The hub's builder of its web panels with these options: a new page, or `current` given
    // the new arguments.
    static std::function<QWidget*(
        QWidget* parent, const ResourcesWebViewPanelArguments& arguments, QWidget* current)>
    builder(EmbeddedWebViewPageOptions options);

    // The hub rebuilt the page with these arguments.
    void reconfigure(const ResourcesWebViewPanelArguments& arguments);

    const ResourcesWebViewPanelArguments& arguments() const { return m_arguments; }
    QWebEngineView* webView() const { return m_view; }
    QWebEnginePage* controller() const;
    WebViewNavigationController* navigation() const { return m_navigation; }
    WebViewZoomTarget* zoomTarget() const { return m_zoomTarget; }

    // The page asked for full screen (a video's button, say): its view fills the window
    // until the page leaves it or the user presses Escape.
    bool isFullScreen() const { return m_fullScreen; }

    bool isLoading() const { return m_isLoading; }
    int progress() const { return m_progress; }
    const std::optional<WebResourceError>& lastError() const { return m_lastError; }
    bool canGoBack() const { return m_canGoBack; }
    bool canGoForward() const { return m_canGoForward; }

    QProgressBar* progressBar() const { return m_progressBar; }
    CircularProgressIndicator* spinner() const { return m_spinner; }
    WebViewErrorCard* errorCard() const { return m_errorCard; }
    WebViewUnsupportedPanel* unsupportedPanel() const { return m_unsupported; }

    // The address Retry and Open in Browser use: the failing address when it is a web
    // address, else the view's current one when it is, else the start address.
    QUrl failedPageUri() const;
    void retryLoad();
    void openFailedPageInBrowser();

    // The loading events, as the web view reports them.
    void handlePageStarted();
    void handleProgress(int progress);
    void handlePageFinished();
    void handleWebResourceError(const WebResourceError& error);

signals:
    // Where the page stands: its history and the objects that reach into it.
    void navigationStateChanged(const veloran::WebViewDestinationNavigationState& state);
    // The user pressed the "Go Back" of the page's message: show this page again.
    void returnToPageRequested();

protected:
    void changeEvent(QEvent* event) override;
    // Becoming the shown content hands the keyboard to the page.
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createController();
    void showUnsupportedPanel();
    void handleLoadingChanged(const WebLoadOutcome& outcome);
    QCoro::Task<> refreshNavigationState();
    void scheduleNavigationStateNotification();
    void notifyNavigationState();
    void notifyScheduledNavigationState();
    QCoro::Task<> goBack();
    QCoro::Task<> goForward();
    QCoro::Task<> pauseMedia();
    QCoro::Task<> openExternally(QUrl url);
    void showRefusedLink(const QUrl& url);
    void refreshScreen();
    void refreshBlankPageColour();
    void place();
    void setFullScreen(bool on);

    ResourcesWebViewPanelArguments m_arguments;
    EmbeddedWebViewPageOptions m_options;

    // A child, or in full screen the window's: lives as long as the page.
    QWebEngineView* m_view = nullptr;
    bool m_fullScreen = false;
    bool m_isLoading = true;
    int m_progress = 0;
    CoalescedCall m_notificationCall {this, [this] { notifyScheduledNavigationState(); }};
    int m_scheduledRevision = 0;
    int m_navigationRevision = 0;
    bool m_canGoBack = false;
    bool m_canGoForward = false;
    std::optional<WebResourceError> m_lastError;
    int m_mediaActivityGeneration = 0;
    int m_loadStarts = 0; // page starts so far: tells a replaced load from a stopped one
    bool m_loggedSuppressedDialog = false;
    WebViewNavigationController* m_navigation = nullptr;
    WebViewZoomTarget* m_zoomTarget = nullptr;

    QProgressBar* m_progressBar = nullptr;
    CircularProgressIndicator* m_spinner = nullptr;
    WebViewErrorCard* m_errorCard = nullptr;
    WebViewUnsupportedPanel* m_unsupported = nullptr;
};

} // namespace veloran
