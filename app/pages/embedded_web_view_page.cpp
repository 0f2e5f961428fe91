/*
 * Hosts a web engine view for one destination, with a progress bar, spinner and error card stacked
 * over it, or a panel offering the external browser when no view can be made. Engine signals
 * change a few state fields, and refreshScreen() derives the widgets from those fields. Navigation
 * state goes out to the owner through one deferred, merged notification. Two counters guard late
 * work: one numbers navigation changes, the other drops the result of a media pause once the
 * page's activity has changed. Coroutines and callbacks that may outlast the page hold it weakly.
 */
#include "app/pages/embedded_web_view_page.h"

#include "app/controllers/web_view_navigation_controller.h"
#include "app/controllers/web_view_zoom_target.h"
#include "app/controls/circular_progress_indicator.h"
#include "app/controls/snack_message_host.h"
#include "app/pages/embedded_web_view_panels.h"
#include "app/services/platform_web_view_media_controller.h"
#include "app/services/platform_web_view_zoom_controller.h"
#include "app/services/web_view_javascript.h"
#include "app/services/web_view_platform.h"
#include "engine/async.h"
#include "platform/web_view_factory.h"

#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace veloran {

namespace {

const QString channelFailure = QStringLiteral("Unable to add the web view navigation channel: ");
const QString linkFailedMessage = QStringLiteral("Unable to open the link on this device.");
constexpr int topBarHeight = 4;

// A static inside the function is created at first use, so the opener can be set from any start-up
// code whatever the order of initialisation. It is shared by the whole process.
std::function<bool(const QUrl&)>& urlOpener()
{
    static std::function<bool(const QUrl&)> opener;
    return opener;
}

bool isWebUrl(const QUrl& url)
{
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

// Copies the engine's load report into the application's own type, so that the code deciding about
// errors needs no engine object. Domains without a case of their own become other.
WebLoadOutcome outcomeOf(const QWebEngineLoadingInfo& info)
{
    using Domain = WebLoadOutcome::Domain;
    WebLoadOutcome outcome;
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        outcome.status = WebLoadOutcome::Status::stopped;
        break;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        outcome.status = WebLoadOutcome::Status::failed;
        break;
    // A started load never gets here, because the signal handler in createController() takes it
    // out first; what remains is success.
    default:
        outcome.status = WebLoadOutcome::Status::succeeded;
        break;
    }
    switch (info.errorDomain()) {
    case QWebEngineLoadingInfo::NoErrorDomain:
        outcome.domain = Domain::none;
        break;
    case QWebEngineLoadingInfo::InternalErrorDomain:
        outcome.domain = Domain::internal;
        break;
    case QWebEngineLoadingInfo::ConnectionErrorDomain:
        outcome.domain = Domain::connection;
        break;
    case QWebEngineLoadingInfo::CertificateErrorDomain:
        outcome.domain = Domain::certificate;
        break;
    case QWebEngineLoadingInfo::HttpErrorDomain:
        outcome.domain = Domain::http;
        break;
    case QWebEngineLoadingInfo::FtpErrorDomain:
        outcome.domain = Domain::ftp;
        break;
    case QWebEngineLoadingInfo::DnsErrorDomain:
        outcome.domain = Domain::dns;
        break;
    default:
        outcome.domain = Domain::other;
        break;
    }
    outcome.code = info.errorCode();
    outcome.errorString = info.errorString();
    outcome.url = info.url();
    return outcome;
}

} // namespace

QWebEngineView* defaultEmbeddedWebViewControllerBuilder(QWidget* parent)
{
    const std::shared_ptr<WebViewFactory> factory = boundWebViewFactory();
    // Without a bound factory the result is null, which the page answers with its unsupported
    // panel.
    return factory ? factory->createWebView(parent) : nullptr;
}

bool canBuildEmbeddedWebViewController()
{
    return boundWebViewFactory() != nullptr;
}

QCoro::Task<bool> defaultEmbeddedWebViewExternalUrlLauncher(QUrl url)
{
    const auto& opener = urlOpener();
    // An opener that was never set counts as a failure to open, and the caller then shows its
    // message.
    co_return opener&& opener(url);
}

void setEmbeddedWebViewUrlOpener(std::function<bool(const QUrl&)> opener)
{
    urlOpener() = std::move(opener);
}

EmbeddedWebViewPage::EmbeddedWebViewPage(
    ResourcesWebViewPanelArguments arguments, EmbeddedWebViewPageOptions options, QWidget* parent)
    : QWidget(parent)
    , arguments_(std::move(arguments))
    , options_(std::move(options))
{
    setObjectName(QStringLiteral("embeddedWebViewPage%1").arg(arguments_.destination));
    // Every hook left empty gets its default here, before any of them is used, so the rest of the
    // class calls them without checking.
    if (!options_.controllerBuilder)
        options_.controllerBuilder = defaultEmbeddedWebViewControllerBuilder;
    if (!options_.isWebViewAvailable)
        options_.isWebViewAvailable = canBuildEmbeddedWebViewController;
    if (!options_.externalUrlLauncher)
        options_.externalUrlLauncher = defaultEmbeddedWebViewExternalUrlLauncher;
    if (!options_.zoomController)
        options_.zoomController = &PlatformWebViewZoomController::instance();
    if (!options_.mediaController)
        options_.mediaController = &PlatformWebViewMediaController::instance();
    if (!options_.log)
        options_.log = logToApplication;

    if (options_.isWebViewAvailable())
        createController();
    // Reached in two ways: web views are not available, or the builder returned null. Both leave
    // view_, navigation_ and zoomTarget_ unset, and the other methods take a missing view as this
    // state.
    if (!view_) {
        isLoading_ = false;
        unsupported_ = new WebViewUnsupportedPanel(this);
        connect(unsupported_->openInBrowserButton(), &QPushButton::clicked, this,
            [this] { detach(openExternally(QUrl(arguments_.url))); });
    }
    refreshScreen();
    // Sent even without a view, so that the owner learns that this destination has no history and
    // no controller.
    scheduleNavigationStateNotification();
}

EmbeddedWebViewPage::~EmbeddedWebViewPage()
{
    // The zoom target was built on the navigation controller, so it is disposed of first.
    if (zoomTarget_)
        zoomTarget_->dispose();
    if (navigation_)
        navigation_->dispose();
}

void EmbeddedWebViewPage::createController()
{
    view_ = options_.controllerBuilder(this);
    if (!view_)
        return;
    QWebEnginePage* page = view_->page();
    page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, true);

    // All handlers are connected before load() is called at the end, so the first start signal is
    // not missed.
    connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
            handlePageStarted();
        else
            handleLoadingChanged(outcomeOf(info));
    });
    connect(page, &QWebEnginePage::loadProgress, this, &EmbeddedWebViewPage::handleProgress);
    // The engine's history changes when a navigation commits, after its start; in-document
    // moves (anchors, history.pushState) start no load at all.
    connect(page, &QWebEnginePage::urlChanged, this, [this] { detach(refreshNavigationState()); });

    navigation_ = new WebViewNavigationController(
        [page = QPointer<QWebEnginePage>(page)](
            QString script) { return runWebViewJavaScript(page, std::move(script)); },
        {}, this);
    // Needs navigation_, so it can only be made after it.
    zoomTarget_ = new WebViewZoomTarget(navigation_, page, *options_.zoomController, this);
    try {
        WebViewJavaScriptChannel::add(page, QStringLiteral("VeloranNavigation"),
            [navigation = QPointer<WebViewNavigationController>(navigation_)](const QString& text) {
                if (navigation)
                    navigation->handleMessage(text);
            });
    } catch (...) {
        // A page without the channel is still readable: the failure is logged and loading goes on.
        options_.log(channelFailure + describeException(std::current_exception()), QString());
    }
    // Comes after the channel is in place, so that the channel is there from the first document
    // on.
    view_->load(QUrl(arguments_.url));
    detach(options_.zoomController->enableZoom(page));
}

QWebEnginePage* EmbeddedWebViewPage::controller() const
{
    return view_ ? view_->page() : nullptr;
}

QWidget* EmbeddedWebViewPage::build(
    QWidget* parent, const ResourcesWebViewPanelArguments& arguments, QWidget* current)
{
    // An existing page is kept and given the new arguments, which preserves its view, history and
    // scroll position. Null or a widget of another class leads to a new page; the old widget is
    // left to the caller.
    if (auto* page = qobject_cast<EmbeddedWebViewPage*>(current)) {
        page->reconfigure(arguments);
        return page;
    }
    return new EmbeddedWebViewPage(arguments, {}, parent);
}

void EmbeddedWebViewPage::reconfigure(const ResourcesWebViewPanelArguments& arguments)
{
    // All three comparisons must be made before arguments_ is overwritten below. No load starts in
    // this method, whatever address the new arguments carry.
    const bool generationChanged = arguments.generation != arguments_.generation;
    const bool becameActive = arguments.isActive && !arguments_.isActive;
    const bool activityChanged = arguments.isActive != arguments_.isActive;
    arguments_ = arguments;
    // The owner needs a new notification when the generation changes, since the state carries that
    // number, and when the page comes to the front. Becoming inactive alone sends none.
    if (generationChanged || becameActive) {
        ++navigationRevision_;
        scheduleNavigationStateNotification();
    }
    if (activityChanged) {
        // Outdates a pause that is still waiting, so that its warning does not appear after the
        // user has come back.
        ++mediaActivityGeneration_;
        if (arguments_.isActive) {
            if (QWebEnginePage* page = controller())
                detach(options_.mediaController->resume(page));
        } else {
            detach(pauseMedia());
        }
    }
    refreshScreen();
}

// --- page events ------------------------------------------------------------------------------

void EmbeddedWebViewPage::handlePageStarted()
{
    if (navigation_)
        navigation_->pageStarted();
    isLoading_ = true;
    progress_ = 0;
    // A new load takes the previous error with it, and the refresh below hides the card.
    lastError_.reset();
    refreshScreen();
    detach(refreshNavigationState());
}

void EmbeddedWebViewPage::handleProgress(int progress)
{
    // Keeps the value within the range of the bar, whatever the engine reports.
    progress_ = std::clamp(progress, 0, 100);
    refreshScreen();
}

void EmbeddedWebViewPage::handlePageFinished()
{
    isLoading_ = false;
    progress_ = 100;
    refreshScreen();
    // Done after each finished load, so that the zoom holds for the new document as well.
    if (QWebEnginePage* page = controller())
        detach(options_.zoomController->restoreZoom(page));
    if (navigation_)
        detach(navigation_->pageFinished());
    detach(refreshNavigationState());
}

void EmbeddedWebViewPage::handleWebResourceError(const WebResourceError& error)
{
    // A cancelled load is not an error for the user: spinner, progress and error card stay as they
    // are. The navigation controller is still told that the page finished, so it does not go on
    // waiting.
    if (error.type == WebResourceErrorType::cancelled) {
        if (navigation_)
            detach(navigation_->pageFinished());
        return;
    }
    isLoading_ = false;
    // The whole error is kept, not just its text: failedPageUri() takes the address to retry from
    // it.
    lastError_ = error;
    refreshScreen();
    detach(refreshNavigationState());
}

void EmbeddedWebViewPage::handleLoadingChanged(const WebLoadOutcome& outcome)
{
    // No error from the translation means the load counts as finished; otherwise the error handler
    // also sorts out cancelled loads.
    if (const std::optional<WebResourceError> error = webResourceErrorFor(outcome))
        handleWebResourceError(*error);
    else
        handlePageFinished();
}

// --- navigation state -------------------------------------------------------------------------

QCoro::Task<> EmbeddedWebViewPage::refreshNavigationState()
{
    QWebEnginePage* page = controller();
    if (!page) {
        // Both flags keep their initial values in this case, but the owner is still informed.
        scheduleNavigationStateNotification();
        co_return;
    }
    // Raised at every read, even when neither flag has changed, so a notification always belongs
    // to the latest read.
    ++navigationRevision_;
    // The engine answers at once; nothing can move on between the two reads.
    const bool back = page->history()->canGoBack();
    const bool forward = page->history()->canGoForward();
    if (back != canGoBack_ || forward != canGoForward_) {
        canGoBack_ = back;
        canGoForward_ = forward;
    }
    scheduleNavigationStateNotification();
}

void EmbeddedWebViewPage::scheduleNavigationStateNotification()
{
    // Every request names the newest revision: with reads that complete at once, a newer
    // request in the same frame supersedes the older one instead of dropping both.
    scheduledRevision_ = navigationRevision_;
    // One timer serves all requests of a turn. Two refreshes starting from revision 4 raise it to
    // 5 and 6; the timer set by the first finds 6 in both counters and notifies once, with the
    // latest flags.
    if (isNotificationScheduled_)
        return;
    isNotificationScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the check, so that a request made while the owner is being notified sets
        // a new timer.
        isNotificationScheduled_ = false;
        if (navigationRevision_ != scheduledRevision_)
            return;
        notifyNavigationState();
    });
}

void EmbeddedWebViewPage::notifyNavigationState()
{
    if (!arguments_.onNavigationStateChanged)
        return;
    WebViewDestinationNavigationState state;
    state.destination = arguments_.destination;
    state.generation = arguments_.generation;
    state.canGoBack = canGoBack_;
    state.canGoForward = canGoForward_;
    // The owner may store the state and call back long after this page is gone; the callbacks then
    // return a ready task and touch nothing.
    const QPointer<EmbeddedWebViewPage> self(this);
    state.goBack = [self]() -> QCoro::Task<> {
        if (self)
            return self->goBack();
        return readyTask();
    };
    state.goForward = [self]() -> QCoro::Task<> {
        if (self)
            return self->goForward();
        return readyTask();
    };
    state.navigation = navigation_;
    state.zoomTarget = zoomTarget_;
    // Null on the unsupported panel, and so are the navigation controller and the zoom target.
    state.controller = controller();
    arguments_.onNavigationStateChanged(state);
}

QCoro::Task<> EmbeddedWebViewPage::goBack()
{
    QWebEnginePage* page = controller();
    // Asked again here, because the owner's copy of the flag may be older than the history.
    if (!page || !page->history()->canGoBack())
        co_return;
    page->triggerAction(QWebEnginePage::Back);
    // The engine may not have committed the move yet, so this read can still see the old history;
    // the urlChanged handler reads it again at the commit.
    auto refresh = refreshNavigationState();
    co_await std::move(refresh);
}

QCoro::Task<> EmbeddedWebViewPage::goForward()
{
    QWebEnginePage* page = controller();
    // The same fresh check as in goBack(): with nothing ahead the call ends without any
    // notification.
    if (!page || !page->history()->canGoForward())
        co_return;
    page->triggerAction(QWebEnginePage::Forward);
    auto refresh = refreshNavigationState();
    co_await std::move(refresh);
}

// --- media ------------------------------------------------------------------------------------

QCoro::Task<> EmbeddedWebViewPage::pauseMedia()
{
    QWebEnginePage* page = controller();
    if (!page)
        co_return;
    // Remembered before the wait. If the pause starts at 5 and the user returns meanwhile, the
    // counter stands at 6 and the result is dropped.
    const int generation = mediaActivityGeneration_;
    // Looked up before the wait, while this page is sure to exist; afterwards only the weak
    // pointers may be used.
    const QPointer<SnackMessageHost> host = SnackMessageHost::maybeOf(this);
    const QPointer<EmbeddedWebViewPage> self(this);
    auto pause = options_.mediaController->pauseAllMedia(page);
    const WebViewMediaPauseOutcome outcome = co_await std::move(pause);
    // The check on self must come first, since the counter after it is a member of the page.
    if (!self || mediaActivityGeneration_ != generation || !host)
        co_return;
    // Only a pause that failed or left something playing is worth a message; the other outcomes
    // stay silent.
    if (outcome != WebViewMediaPauseOutcome::stillPlaying
        && outcome != WebViewMediaPauseOutcome::failed)
        co_return;
    SnackMessage message;
    message.text = QStringLiteral("Audio or video in ") + arguments_.mediaLabel
        + QStringLiteral(" may still be playing.");
    message.durationMs = 8000;
    // Without a way back the message appears without a button.
    if (arguments_.onReturnToPage) {
        message.actionLabel = QStringLiteral("Go Back");
        message.action = arguments_.onReturnToPage;
    }
    host->showMessage(std::move(message));
}

// --- error card -------------------------------------------------------------------------------

QUrl EmbeddedWebViewPage::failedPageUri() const
{
    // Tries the address that failed, then the one the engine shows, then the one the page was
    // opened with. After a failure with an empty address on "about:blank" the first two are
    // rejected and the original address is used.
    if (lastError_ && isWebUrl(lastError_->url))
        return lastError_->url;
    if (const QWebEnginePage* page = controller(); page && isWebUrl(page->url()))
        return page->url();
    return QUrl(arguments_.url);
}

void EmbeddedWebViewPage::retryLoad()
{
    if (!view_)
        return;
    // Must be read before lastError_ is cleared, because the failed address is stored there.
    const QUrl url = failedPageUri();
    isLoading_ = true;
    progress_ = 0;
    lastError_.reset();
    // Shows the spinner and hides the card at once, without waiting for the engine's start signal.
    refreshScreen();
    view_->load(url);
}

void EmbeddedWebViewPage::openFailedPageInBrowser()
{
    detach(openExternally(failedPageUri()));
}

QCoro::Task<> EmbeddedWebViewPage::openExternally(QUrl url)
{
    const QPointer<SnackMessageHost> host = SnackMessageHost::maybeOf(this);
    // The launcher may finish after the page has closed. The message then has nobody to address,
    // so both the page and its host must still exist.
    const QPointer<EmbeddedWebViewPage> self(this);
    auto launch = options_.externalUrlLauncher(url);
    const bool opened = co_await std::move(launch);
    if (opened || !self || !host)
        co_return;
    SnackMessage message;
    message.text = linkFailedMessage;
    message.durationMs = 4000;
    host->showMessage(std::move(message));
}

// --- screen -----------------------------------------------------------------------------------

void EmbeddedWebViewPage::refreshScreen()
{
    // The unsupported panel has no progress or error to show, so only its geometry matters.
    if (!view_) {
        place();
        return;
    }
    // Made once, at the first refresh, which the constructor triggers; later refreshes only change
    // these widgets.
    if (!progressBar_) {
        progressBar_ = new QProgressBar(this);
        progressBar_->setObjectName(QStringLiteral("webViewProgressBar"));
        progressBar_->setTextVisible(false);
        progressBar_->setFixedHeight(topBarHeight);
        spinner_ = new CircularProgressIndicator(this);
        errorCard_ = new WebViewErrorCard(this);
        connect(errorCard_->retryButton(), &QPushButton::clicked, this,
            &EmbeddedWebViewPage::retryLoad);
        connect(errorCard_->openInBrowserButton(), &QPushButton::clicked, this,
            &EmbeddedWebViewPage::openFailedPageInBrowser);
    }
    errorCard_->setVisible(lastError_.has_value());
    // Texts are set even while the card is hidden, so new arguments take effect there too.
    errorCard_->setTexts(arguments_.unavailableTitle,
        webResourceErrorDescription(lastError_, arguments_.unavailableDescription));
    // Spinner and bar both follow isLoading_; the percentage affects only how the bar looks.
    spinner_->setVisible(isLoading_);
    progressBar_->setVisible(isLoading_);
    // The engine reports 0 before anything arrived and 100 before the load has settled:
    // neither says how far along it is.
    if (progress_ > 0 && progress_ < 100) {
        // From 1 to 99 the bar shows a true share: at 42 it is filled to 42 percent.
        progressBar_->setRange(0, 100);
        progressBar_->setValue(progress_);
    } else {
        // An empty range puts a QProgressBar into its busy state, which claims no amount.
        progressBar_->setRange(0, 0);
    }
    place();
}

void EmbeddedWebViewPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void EmbeddedWebViewPage::place()
{
    const QRect area = rect();
    // The panel replaces everything else, so no other widget has to be placed.
    if (unsupported_) {
        unsupported_->setGeometry(area);
        return;
    }
    if (view_)
        view_->setGeometry(area);
    // These widgets are missing until the first refresh, and a resize may come earlier. The order
    // of the raise() calls sets the stacking: error card over the view, spinner over the card, bar
    // on top.
    if (errorCard_) {
        errorCard_->setGeometry(area);
        errorCard_->raise();
    }
    if (spinner_) {
        // move() sets the top left corner, hence half the size is taken off. In an area of 800 by
        // 600 the centre is (399, 299), so a spinner of 40 by 40 goes to (379, 279).
        spinner_->move(area.center() - QPoint(spinner_->width() / 2, spinner_->height() / 2));
        spinner_->raise();
    }
    if (progressBar_) {
        progressBar_->setGeometry(0, 0, area.width(), topBarHeight);
        progressBar_->raise();
    }
}

} // namespace veloran
