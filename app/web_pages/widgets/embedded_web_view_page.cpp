#include "app/web_pages/widgets/embedded_web_view_page.h"

#include "app/web_pages/embedded_web_view_full_screen.h"
#include "app/web_pages/platform_web_view_media_controller.h"
#include "app/web_pages/platform_web_view_zoom_controller.h"
#include "app/web_pages/web_view_javascript.h"
#include "app/web_pages/web_view_navigation_controller.h"
#include "app/web_pages/web_view_zoom_target.h"
#include "app/web_pages/widgets/embedded_web_view_panels.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/circular_progress_indicator.h"
#include "app/widgets/first_frame_watch.h"
#include "app/widgets/shown_content_focus.h"
#include "app/widgets/snack_message_host.h"
#include "app/widgets/unopened_target_message.h"
#include "engine/async.h"
#include "platform/web_engine_page.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTimer>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace veloran {

namespace {

const QString channelFailure = QStringLiteral("Unable to add the web view navigation channel: ");
const QString linkFailedMessage = QStringLiteral("Unable to open the link on this device.");
const QString dialogsNotShown
    = QStringLiteral("Web page dialogs are not shown: %1 asked for an alert, confirm or prompt");
constexpr int topBarHeight = 4;
// A page's address may run to megabytes; a message shows no more of it than fits a screen.
constexpr qsizetype refusedLinkShownLength = 2000;
// The loading indicators lie over the web view, and each of their repaints makes the window
// draw the view again: at every animation frame, beside a page that keeps drawing itself, that
// left the engine no time to commit the next page. Ten steps a second still read as turning.
constexpr std::chrono::milliseconds indicatorFrameInterval {100};

// Lets a widget's style animation (an indeterminate bar's sweep) repaint it at most once per
// indicatorFrameInterval; the steps in between are dropped, the sweep keeps its pace.
class StyleAnimationThrottle : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::StyleAnimationUpdate)
            return QObject::eventFilter(watched, event);
        if (m_sinceRepaint.isValid() && m_sinceRepaint.elapsed() < indicatorFrameInterval.count()) {
            // Accepted, or the style would take the animation for finished and stop it.
            event->accept();
            return true;
        }
        m_sinceRepaint.start();
        return false;
    }

private:
    QElapsedTimer m_sinceRepaint;
};

bool isWebUrl(const QUrl& url)
{
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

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

EmbeddedWebViewPage::EmbeddedWebViewPage(
    ResourcesWebViewPanelArguments arguments, EmbeddedWebViewPageOptions options, QWidget* parent)
    : QWidget(parent)
    , m_arguments(std::move(arguments))
    , m_options(std::move(options))
{
    setObjectName(QStringLiteral("embeddedWebViewPage%1").arg(m_arguments.destination));
    if (!m_options.log)
        m_options.log = [](const QString&, const QString&) {};
    const bool available = m_options.controllerBuilder
        && (!m_options.isWebViewAvailable || m_options.isWebViewAvailable());
    if (!available) {
        showUnsupportedPanel();
        return;
    }
    // Making the first web view starts the web engine, which takes seconds: the window's first
    // frame does not wait for it. Until then the page shows that it is loading.
    refreshScreen();
    FirstFrameWatch::runAfterFirstFrame(this, [this] {
        createController();
        if (!m_view) {
            showUnsupportedPanel();
            return;
        }
        refreshScreen();
        scheduleNavigationStateNotification();
    });
}

void EmbeddedWebViewPage::showUnsupportedPanel()
{
    m_isLoading = false;
    m_unsupported = new WebViewUnsupportedPanel(this);
    connect(m_unsupported->openInBrowserButton(), &QPushButton::clicked, this,
        [this] { detach(openExternally(QUrl(m_arguments.url))); });
    for (QWidget* loading : {static_cast<QWidget*>(m_progressBar), static_cast<QWidget*>(m_spinner),
             static_cast<QWidget*>(m_errorCard)}) {
        if (loading)
            loading->hide();
    }
    m_unsupported->show();
    place();
    scheduleNavigationStateNotification();
}

EmbeddedWebViewPage::~EmbeddedWebViewPage()
{
    // A view lent to the window goes with the page.
    if (m_fullScreen)
        delete m_view;
    if (m_zoomTarget)
        m_zoomTarget->dispose();
    if (m_navigation)
        m_navigation->dispose();
}

void EmbeddedWebViewPage::createController()
{
    m_view = m_options.controllerBuilder(this);
    if (!m_view)
        return;
    // Made after the page was shown: a child then stays hidden until told otherwise.
    m_view->show();
    markShownContentFocus(m_view);
    if (isVisible())
        focusShownContentSoon(m_view);
    QWebEnginePage* page = m_view->page();
    page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    // A video's full-screen button (or the page's own request) fills the window, not the
    // screen: granted, the view covers the window until the page or Escape ends it.
    page->settings()->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
    connect(page, &QWebEnginePage::fullScreenRequested, this,
        [this](QWebEngineFullScreenRequest request) {
            request.accept();
            setFullScreen(request.toggleOn());
        });
    if (m_options.playVideosInFullScreen) {
        QWebEngineScript script;
        script.setName(QStringLiteral("veloranPlayVideosInFullScreen"));
        script.setSourceCode(playVideosInFullScreenScript());
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        script.setWorldId(QWebEngineScript::ApplicationWorld);
        script.setRunsOnSubFrames(false);
        page->scripts().insert(script);
    }

    connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
            ++m_loadStarts;
            handlePageStarted();
        } else {
            handleLoadingChanged(outcomeOf(info));
        }
    });
    if (auto* engine = qobject_cast<WebEnginePage*>(page)) {
        connect(
            engine, &WebEnginePage::javaScriptDialogSuppressed, this, [this](const QUrl& origin) {
                // A page may ask for dialogs in a loop: one line tells the story.
                if (m_loggedSuppressedDialog)
                    return;
                m_loggedSuppressedDialog = true;
                m_options.log(dialogsNotShown.arg(origin.toString()), QString());
            });
        connect(engine, &WebEnginePage::outsideLinkRefused, this,
            &EmbeddedWebViewPage::showRefusedLink);
    }
    connect(page, &QWebEnginePage::loadProgress, this, &EmbeddedWebViewPage::handleProgress);
    // The engine's history changes when a navigation commits, after its start; in-document
    // moves (anchors, history.pushState) start no load at all.
    connect(page, &QWebEnginePage::urlChanged, this, [this] { detach(refreshNavigationState()); });

    m_navigation = new WebViewNavigationController(
        [page = QPointer<QWebEnginePage>(page)](
            QString script) { return runWebViewJavaScript(page, std::move(script)); },
        {.loadScript = {}, .log = m_options.log, .now = {}}, this);
    if (m_options.zoomController)
        m_zoomTarget = new WebViewZoomTarget(m_navigation, page, *m_options.zoomController, this);
    try {
        WebViewJavaScriptChannel::add(page, QStringLiteral("VeloranNavigation"),
            [navigation = QPointer<WebViewNavigationController>(m_navigation)](
                const QString& text) {
                if (navigation)
                    navigation->handleMessage(text);
            });
    } catch (...) {
        m_options.log(channelFailure + describeException(std::current_exception()), QString());
    }
    m_view->load(QUrl(m_arguments.url));
    if (m_options.zoomController)
        detach(m_options.zoomController->enableZoom(page));
}

QWebEnginePage* EmbeddedWebViewPage::controller() const
{
    return m_view ? m_view->page() : nullptr;
}

std::function<QWidget*(
    QWidget* parent, const ResourcesWebViewPanelArguments& arguments, QWidget* current)>
EmbeddedWebViewPage::builder(EmbeddedWebViewPageOptions options)
{
    return [options = std::move(options)](QWidget* parent,
               const ResourcesWebViewPanelArguments& arguments, QWidget* current) -> QWidget* {
        if (auto* page = qobject_cast<EmbeddedWebViewPage*>(current)) {
            page->reconfigure(arguments);
            return page;
        }
        return new EmbeddedWebViewPage(arguments, options, parent);
    };
}

void EmbeddedWebViewPage::reconfigure(const ResourcesWebViewPanelArguments& arguments)
{
    const bool generationChanged = arguments.generation != m_arguments.generation;
    const bool becameActive = arguments.isActive && !m_arguments.isActive;
    const bool activityChanged = arguments.isActive != m_arguments.isActive;
    m_arguments = arguments;
    if (generationChanged || becameActive) {
        ++m_navigationRevision;
        scheduleNavigationStateNotification();
    }
    if (activityChanged) {
        ++m_mediaActivityGeneration;
        if (m_arguments.isActive) {
            QWebEnginePage* page = controller();
            if (page && m_options.mediaController)
                detach(m_options.mediaController->resume(page));
        } else {
            detach(pauseMedia());
        }
    }
    refreshScreen();
}

// --- page events ------------------------------------------------------------------------------

void EmbeddedWebViewPage::handlePageStarted()
{
    if (m_navigation)
        m_navigation->pageStarted();
    m_isLoading = true;
    m_progress = 0;
    m_lastError.reset();
    refreshScreen();
    detach(refreshNavigationState());
}

void EmbeddedWebViewPage::handleProgress(int progress)
{
    m_progress = std::clamp(progress, 0, 100);
    refreshScreen();
}

void EmbeddedWebViewPage::handlePageFinished()
{
    m_isLoading = false;
    m_progress = 100;
    refreshScreen();
    QWebEnginePage* page = controller();
    if (page && m_options.zoomController)
        detach(m_options.zoomController->restoreZoom(page));
    if (m_navigation)
        detach(m_navigation->pageFinished());
    detach(refreshNavigationState());
}

void EmbeddedWebViewPage::handleWebResourceError(const WebResourceError& error)
{
    if (error.type == WebResourceErrorType::cancelled) {
        if (m_navigation)
            detach(m_navigation->pageFinished());
        return;
    }
    m_isLoading = false;
    m_lastError = error;
    refreshScreen();
    detach(refreshNavigationState());
}

void EmbeddedWebViewPage::handleLoadingChanged(const WebLoadOutcome& outcome)
{
    const std::optional<WebResourceError> error = webResourceErrorFor(outcome);
    if (!error) {
        handlePageFinished();
        return;
    }
    if (error->type != WebResourceErrorType::cancelled) {
        handleWebResourceError(*error);
        return;
    }
    // The engine stops a navigation that a newer one replaces, and equally one that nothing
    // replaces (a mail link, a download, an unknown scheme, an answer without content). The
    // newer one starts in the same turn: a stop that no start follows ends the load.
    const int starts = m_loadStarts;
    QTimer::singleShot(0, this, [this, starts, stopped = *error] {
        if (m_loadStarts != starts)
            handleWebResourceError(stopped);
        else
            handlePageFinished();
    });
}

// --- navigation state -------------------------------------------------------------------------

QCoro::Task<> EmbeddedWebViewPage::refreshNavigationState()
{
    QWebEnginePage* page = controller();
    if (!page) {
        scheduleNavigationStateNotification();
        co_return;
    }
    ++m_navigationRevision;
    // The engine answers at once; nothing can move on between the two reads.
    const bool back = page->history()->canGoBack();
    const bool forward = page->history()->canGoForward();
    if (back != m_canGoBack || forward != m_canGoForward) {
        m_canGoBack = back;
        m_canGoForward = forward;
    }
    scheduleNavigationStateNotification();
}

void EmbeddedWebViewPage::scheduleNavigationStateNotification()
{
    // Every request names the newest revision: with reads that complete at once, a newer
    // request in the same frame supersedes the older one instead of dropping both.
    m_scheduledRevision = m_navigationRevision;
    m_notificationCall.schedule();
}

void EmbeddedWebViewPage::notifyScheduledNavigationState()
{
    if (m_navigationRevision == m_scheduledRevision)
        notifyNavigationState();
}

void EmbeddedWebViewPage::notifyNavigationState()
{
    WebViewDestinationNavigationState state;
    state.destination = m_arguments.destination;
    state.generation = m_arguments.generation;
    state.canGoBack = m_canGoBack;
    state.canGoForward = m_canGoForward;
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
    state.navigation = m_navigation;
    state.zoomTarget = m_zoomTarget;
    state.controller = controller();
    emit navigationStateChanged(state);
}

QCoro::Task<> EmbeddedWebViewPage::goBack()
{
    QWebEnginePage* page = controller();
    if (!page || !page->history()->canGoBack())
        co_return;
    page->triggerAction(QWebEnginePage::Back);
    auto refresh = refreshNavigationState();
    co_await std::move(refresh);
}

QCoro::Task<> EmbeddedWebViewPage::goForward()
{
    QWebEnginePage* page = controller();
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
    if (!page || !m_options.mediaController)
        co_return;
    const int generation = m_mediaActivityGeneration;
    const QPointer<SnackMessageHost> host = SnackMessageHost::maybeOf(this);
    const QPointer<EmbeddedWebViewPage> self(this);
    auto pause = m_options.mediaController->pauseAllMedia(page);
    const WebViewMediaPauseOutcome outcome = co_await std::move(pause);
    if (!self || m_mediaActivityGeneration != generation || !host)
        co_return;
    if (outcome != WebViewMediaPauseOutcome::stillPlaying
        && outcome != WebViewMediaPauseOutcome::failed)
        co_return;
    SnackMessage message;
    message.text = QStringLiteral("Audio or video in ") + m_arguments.mediaLabel
        + QStringLiteral(" may still be playing.");
    message.durationMs = 8000;
    if (m_arguments.offersReturnToPage) {
        message.actionLabel = QStringLiteral("Go Back");
        message.action = [self] {
            if (self)
                emit self->returnToPageRequested();
        };
    }
    host->showMessage(std::move(message));
}

// --- error card -------------------------------------------------------------------------------

QUrl EmbeddedWebViewPage::failedPageUri() const
{
    if (m_lastError && isWebUrl(m_lastError->url))
        return m_lastError->url;
    if (const QWebEnginePage* page = controller(); page && isWebUrl(page->url()))
        return page->url();
    return QUrl(m_arguments.url);
}

void EmbeddedWebViewPage::retryLoad()
{
    if (!m_view)
        return;
    const QUrl url = failedPageUri();
    m_isLoading = true;
    m_progress = 0;
    m_lastError.reset();
    refreshScreen();
    m_view->load(url);
}

void EmbeddedWebViewPage::openFailedPageInBrowser()
{
    detach(openExternally(failedPageUri()));
}

QCoro::Task<> EmbeddedWebViewPage::openExternally(QUrl url)
{
    const QPointer<SnackMessageHost> host = SnackMessageHost::maybeOf(this);
    const QPointer<EmbeddedWebViewPage> self(this);
    bool opened = false;
    if (m_options.externalUrlLauncher) {
        auto launch = m_options.externalUrlLauncher(url);
        opened = co_await std::move(launch);
    }
    if (opened || !self || !host)
        co_return;
    // With the address, to copy and open by other means.
    showUnopenedTargetMessage(host, linkFailedMessage, url.toString());
}

void EmbeddedWebViewPage::showRefusedLink(const QUrl& url)
{
    // Links from a page stay inside the window: one that needs another program (mail,
    // telephone, an unknown scheme) shows its address to copy instead.
    QString address = url.toString();
    m_options.log(QStringLiteral("refused web page link ") + address.left(refusedLinkShownLength)
            + QStringLiteral(" (unsupported scheme)."),
        QString());
    if (address.size() > refusedLinkShownLength)
        address = address.left(refusedLinkShownLength) + QChar(0x2026);
    // Clicking the link again while its message shows adds no second one.
    const SnackMessageHost* host = SnackMessageHost::maybeOf(this);
    if (host && host->isShowingMessage()
        && host->currentText() == unopenedTargetText(linkFailedMessage, address))
        return;
    showUnopenedTargetMessage(this, linkFailedMessage, address);
}

// --- screen -----------------------------------------------------------------------------------

void EmbeddedWebViewPage::refreshScreen()
{
    if (m_unsupported) {
        place();
        return;
    }
    if (!m_progressBar) {
        m_progressBar = new QProgressBar(this);
        m_progressBar->setObjectName(QStringLiteral("webViewProgressBar"));
        m_progressBar->setTextVisible(false);
        m_progressBar->setFixedHeight(topBarHeight);
        m_progressBar->installEventFilter(new StyleAnimationThrottle(m_progressBar));
        m_spinner = new CircularProgressIndicator(this);
        m_spinner->setFrameInterval(indicatorFrameInterval);
        m_errorCard = new WebViewErrorCard(this);
        connect(m_errorCard->retryButton(), &QPushButton::clicked, this,
            &EmbeddedWebViewPage::retryLoad);
        connect(m_errorCard->openInBrowserButton(), &QPushButton::clicked, this,
            &EmbeddedWebViewPage::openFailedPageInBrowser);
    }
    m_errorCard->setVisible(m_lastError.has_value());
    m_errorCard->setTexts(m_arguments.unavailableTitle,
        webResourceErrorDescription(m_lastError, m_arguments.unavailableDescription));
    refreshBlankPageColour();
    m_spinner->setVisible(m_isLoading);
    m_progressBar->setVisible(m_isLoading);
    // The engine reports 0 before anything arrived and 100 before the load has settled:
    // neither says how far along it is.
    if (m_progress > 0 && m_progress < 100) {
        m_progressBar->setRange(0, 100);
        m_progressBar->setValue(m_progress);
    } else {
        m_progressBar->setRange(0, 0);
    }
    place();
}

void EmbeddedWebViewPage::refreshBlankPageColour()
{
    if (!m_view)
        return;
    // A failed load leaves the view blank (the engine's own error pages are off): around the
    // error card it takes the theme's surface instead of the engine's white.
    const QColor colour = m_lastError ? appThemeOf(this).colorScheme.surface : QColor(Qt::white);
    if (m_view->page()->backgroundColor() != colour)
        m_view->page()->setBackgroundColor(colour);
}

void EmbeddedWebViewPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous() && m_view)
        focusShownContentSoon(m_view);
}

void EmbeddedWebViewPage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        refreshBlankPageColour();
}

void EmbeddedWebViewPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void EmbeddedWebViewPage::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Another page or screen took the page's place: its full screen ends with it.
    if (m_fullScreen && m_view)
        m_view->page()->triggerAction(QWebEnginePage::ExitFullScreen);
}

bool EmbeddedWebViewPage::eventFilter(QObject* watched, QEvent* event)
{
    if (m_fullScreen && m_view) {
        if (event->type() == QEvent::KeyPress && watched != m_view->window()
            && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            m_view->page()->triggerAction(QWebEnginePage::ExitFullScreen);
            return true;
        }
        if (event->type() == QEvent::Resize && watched == m_view->window())
            m_view->setGeometry(m_view->window()->rect());
    }
    return QWidget::eventFilter(watched, event);
}

void EmbeddedWebViewPage::setFullScreen(bool on)
{
    if (!m_view || on == m_fullScreen)
        return;
    QWidget* window = this->window();
    m_fullScreen = on;
    if (on) {
        // Lent to the window, above everything in it.
        m_view->setParent(window);
        m_view->setGeometry(window->rect());
        m_view->show();
        m_view->raise();
        window->installEventFilter(this);
        m_view->installEventFilter(this);
        if (QWidget* input = m_view->focusProxy())
            input->installEventFilter(this);
        m_view->setFocus(Qt::OtherFocusReason);
    } else {
        window->removeEventFilter(this);
        m_view->removeEventFilter(this);
        if (QWidget* input = m_view->focusProxy())
            input->removeEventFilter(this);
        m_view->setParent(this);
        m_view->show();
        m_view->lower();
        place();
        if (isVisible())
            m_view->setFocus(Qt::OtherFocusReason);
    }
}

void EmbeddedWebViewPage::place()
{
    const QRect area = rect();
    if (m_unsupported) {
        m_unsupported->setGeometry(area);
        return;
    }
    if (m_view && !m_fullScreen)
        m_view->setGeometry(area);
    if (m_errorCard) {
        m_errorCard->setGeometry(area);
        m_errorCard->raise();
    }
    if (m_spinner) {
        m_spinner->move(area.center() - QPoint(m_spinner->width() / 2, m_spinner->height() / 2));
        m_spinner->raise();
    }
    if (m_progressBar) {
        m_progressBar->setGeometry(0, 0, area.width(), topBarHeight);
        m_progressBar->raise();
    }
}

} // namespace veloran
