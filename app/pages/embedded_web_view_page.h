#pragma once

#include "app/app_export.h"
#include "app/models/web_resource_error.h"
#include "app/pages/resources_hub_content_panel.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>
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

// A new embedded web view, made by the bound web-view plug-in, as a child of `parent`.
VELORAN_APP_EXPORT QWebEngineView* defaultEmbeddedWebViewControllerBuilder(QWidget* parent);
// Whether a web-view plug-in is bound for this run.
VELORAN_APP_EXPORT bool canBuildEmbeddedWebViewController();
// Opens the address in the user's default application for it; answers whether it opened.
VELORAN_APP_EXPORT QCoro::Task<bool> defaultEmbeddedWebViewExternalUrlLauncher(QUrl url);
// The run's opener behind the default launcher, installed at start-up; until then none opens.
VELORAN_APP_EXPORT void setEmbeddedWebViewUrlOpener(std::function<bool(const QUrl&)> opener);

struct EmbeddedWebViewPageOptions
{
    // Makes the web view (its page is the page's controller); default: the plug-in's.
    std::function<QWebEngineView*(QWidget* parent)> controllerBuilder;
    std::function<bool()> isWebViewAvailable; // default: canBuildEmbeddedWebViewController
    std::function<QCoro::Task<bool>(QUrl)> externalUrlLauncher;
    PlatformWebViewZoomController* zoomController = nullptr; // default: the instance
    PlatformWebViewMediaController* mediaController = nullptr; // default: the instance
    std::function<void(const QString& message, const QString& stackTrace)> log;
};

// One of the six web resources inside the window: the web view, with the page-script bridge
// and zoom target over it, a progress bar along the top and a spinner while loading, and an
// error card over the view when a load fails. Its history and bridge objects reach the shell
// as reports (at most one per frame, dropped when a newer navigation read superseded it);
// its media is paused while it is not the page the user sees. Results of waits are applied
// only while the page exists and, for media, only while its activity is unchanged.
class VELORAN_APP_EXPORT EmbeddedWebViewPage : public QWidget
{
    Q_OBJECT

public:
    EmbeddedWebViewPage(ResourcesWebViewPanelArguments arguments,
        EmbeddedWebViewPageOptions options, QWidget* parent);
    ~EmbeddedWebViewPage() override;

    // The hub's builder of its web panels: a new page, or `current` given the new arguments.
    static QWidget* build(
        QWidget* parent, const ResourcesWebViewPanelArguments& arguments, QWidget* current);

    // The hub rebuilt the page with these arguments.
    void reconfigure(const ResourcesWebViewPanelArguments& arguments);

    const ResourcesWebViewPanelArguments& arguments() const { return arguments_; }
    QWebEngineView* webView() const { return view_; }
    QWebEnginePage* controller() const;
    WebViewNavigationController* navigation() const { return navigation_; }
    WebViewZoomTarget* zoomTarget() const { return zoomTarget_; }

    bool isLoading() const { return isLoading_; }
    int progress() const { return progress_; }
    const std::optional<WebResourceError>& lastError() const { return lastError_; }
    bool canGoBack() const { return canGoBack_; }
    bool canGoForward() const { return canGoForward_; }
    int navigationRevision() const { return navigationRevision_; }

    QProgressBar* progressBar() const { return progressBar_; }
    CircularProgressIndicator* spinner() const { return spinner_; }
    WebViewErrorCard* errorCard() const { return errorCard_; }
    WebViewUnsupportedPanel* unsupportedPanel() const { return unsupported_; }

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

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void createController();
    void handleLoadingChanged(const WebLoadOutcome& outcome);
    QCoro::Task<> refreshNavigationState();
    void scheduleNavigationStateNotification();
    void notifyNavigationState();
    QCoro::Task<> goBack();
    QCoro::Task<> goForward();
    QCoro::Task<> pauseMedia();
    QCoro::Task<> openExternally(QUrl url);
    void refreshScreen();
    void place();

    ResourcesWebViewPanelArguments arguments_;
    EmbeddedWebViewPageOptions options_;

    QWebEngineView* view_ = nullptr; // a child: lives as long as the page
    bool isLoading_ = true;
    int progress_ = 0;
    bool isNotificationScheduled_ = false;
    int scheduledRevision_ = 0;
    int navigationRevision_ = 0;
    bool canGoBack_ = false;
    bool canGoForward_ = false;
    std::optional<WebResourceError> lastError_;
    int mediaActivityGeneration_ = 0;
    WebViewNavigationController* navigation_ = nullptr;
    WebViewZoomTarget* zoomTarget_ = nullptr;

    QProgressBar* progressBar_ = nullptr;
    CircularProgressIndicator* spinner_ = nullptr;
    WebViewErrorCard* errorCard_ = nullptr;
    WebViewUnsupportedPanel* unsupported_ = nullptr;
};

} // namespace veloran
