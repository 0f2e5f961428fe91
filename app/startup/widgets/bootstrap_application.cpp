/*
 * Takes the application from an engine context to a running root widget. bootstrapApplication
 * fills in the steps left empty, prepares the PDF worker and the window, reads the saved settings,
 * checks the document caches, starts the log and then builds the root application. A
 * StartedApplication collects and owns the store and services that the configuration passes on as
 * plain pointers. The document refresh runs on as a detached task and reports through
 * markDocumentsRefreshed. An exception from an awaited step ends start-up, except in a cache
 * check, whose failure is kept for the log.
 */
#include "app/startup/widgets/bootstrap_application.h"

#include "app/documents/pdf_download_log.h"
#include "app/log/app_log_service.h"
#include "app/log/debug_print.h"
#include "app/reader/pdf_navigation_session_state.h"
#include "app/reader/pdf_navigation_settings_controller.h"
#include "app/reader/widgets/pdf_navigation_settings_scope.h"
#include "app/release_check/update_check_service.h"
#include "app/resources_hub/resources_menu_settings_controller.h"
#include "app/shortcuts/keyboard_shortcuts_controller.h"
#include "app/startup/configure_desktop_window.h"
#include "app/startup/widgets/app_shell_composition.h"
#include "app/startup/widgets/compose_application_services.h"
#include "app/support/support_archive_exit_listener.h"
#include "app/support/support_email_service.h"
#include "app/theme/system_brightness_monitor.h"
#include "app/theme/theme_controller.h"
#include "app/web_pages/embedded_web_view_full_screen.h"
#include "app/web_pages/web_resources_settings_controller.h"
#include "app/web_pages/web_view_click_barrier.h"
#include "app/web_pages/web_view_cover.h"
#include "app/web_pages/widgets/popover_web_view_click_guard.h"
#include "app/web_pages/widgets/web_view_cover_observer.h"
#include "app/widgets/snack_message_host.h"
#include "engine/async.h"
#include "engine/plugin_registry.h"
#include "pdfview/pdf_worker.h"
#include "platform/plugin_keys.h"
#include "platform/preferences_store.h"
#include "platform/url_opener.h"

#include <QApplication>
#include <QVBoxLayout>
#include <stdexcept>

namespace veloran {

namespace {

void requireUiToolkit()
{
    // The cast gives null both when there is no application object and when it is not a
    // QApplication, which widgets require.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw std::runtime_error("The UI toolkit is not running.");
}

QCoro::Task<> startPdfWorker()
{
    PdfWorker::initialize();
    // One job through the worker: it runs before anything needs it.
    std::function<bool()> job = [] { return true; };
    // Start-up waits for this job, so it goes no further until the worker has run one.
    QCoro::Task<bool> ran
        = PdfWorker::instance().run<bool>(PdfWorkPriority::viewer, std::move(job));
    co_await std::move(ran);
}

QCoro::Task<PdfDownloadStatus> initializeService(PdfDownloadService& service)
{
    return service.initialize();
}

// A cache that cannot be read must not keep the application from starting: the document
// starts as not cached (the service publishes that) and its next refresh downloads it.
QCoro::Task<std::optional<QString>> checkDocumentCache(
    std::function<QCoro::Task<PdfDownloadStatus>(PdfDownloadService&)> check,
    PdfDownloadService& service)
{
    PdfDownloadStatus fault;
    try {
        // The call sits inside the try as well, so a check that throws before it returns a task is
        // handled like one that fails while awaited.
        auto checked = check(service);
        fault = co_await std::move(checked);
    } catch (...) {
        // An exception is turned into a fault, so that both kinds of failure share the message
        // built below.
        fault = PdfDownloadFault {.kind = PdfDownloadFault::Kind::unexpected,
            .text = describeException(std::current_exception())};
    }
    if (!fault)
        co_return std::nullopt;
    // The two-argument form of arg replaces both places in one pass, so a "%2" inside the display
    // name would not be filled in by mistake.
    co_return QStringLiteral("%1 cache check failed: %2")
        .arg(service.documentConfig().displayName, fault->text);
}

QCoro::Task<> refreshService(PdfDownloadService& service)
{
    return service.refreshInBackground();
}

QCoro::Task<> startApplicationLog()
{
    AppLogService& log = AppLogService::instance();
    // The global handlers go in only after initialisation has completed; if it throws, they are
    // not installed.
    co_await log.initialize();
    log.installGlobalHandlers();
}

void startSupportArchiveCleanup()
{
    // Detached, so deleting old archives does not hold up start-up.
    detach(SupportEmailService::instance().deleteStaleLogsArchives());
}

std::unique_ptr<UpdateCheckService> makeReleaseCheck(
    PreferencesStore& preferences, std::shared_ptr<PackageInfo> packageInfo)
{
    return std::make_unique<UpdateCheckService>(preferences, std::move(packageInfo));
}

MyApp* buildRootApplication(
    const MyApp::Config& config, const InitialSettings& settings, const EngineContext& context)
{
    QWidget* root = context.root;
    // Copied out of settings because the factory runs later and must not refer to the caller's
    // object.
    const PdfNavigationTabId tab = settings.defaultTab;
    const PdfPageDistribution distribution = settings.defaultPageDistribution;
    const bool overlay = settings.pageNumberOverlayVisible;
    MyApp::ReaderSettingsFactory readerSettings
        = [tab, distribution, overlay](PreferencesStore* preferences, QWidget* firstScreen) {
              auto controller = std::make_unique<PdfNavigationSettingsController>(
                  preferences, tab, distribution, overlay);
              // Attaching has to come before the move in the return, which empties controller. The
              // scope gets a plain pointer, so the receiver of the returned object must keep it
              // alive while the scope is in use.
              PdfNavigationSettingsScope::attach(firstScreen, controller.get());
              return std::unique_ptr<QObject>(std::move(controller));
          };
    MyApp::ShellBuilder shell;
    if (context.registry)
        shell = makeAppShellBuilder(*context.registry, context.messenger);
    // Owned by the application once it exists, and freed after its navigator.
    auto* webViewCoverObserver = new WebViewCoverObserver(WebViewCover::instance());
    auto* popoverClickGuard = new PopoverWebViewClickGuard(WebViewClickBarrier::instance());
    auto* app = new MyApp(config, std::move(readerSettings), std::move(shell),
        {webViewCoverObserver, popoverClickGuard}, {}, root);
    webViewCoverObserver->setParent(app);
    popoverClickGuard->setParent(app);
    QLayout* layout = root->layout();
    // An existing layout is kept with its margins; a new one gets none, so that the application
    // fills the root widget.
    if (!layout) {
        layout = new QVBoxLayout(root);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->addWidget(app);
    app->show();
    return app;
}

// Holds the opener until the desktop has answered.
QCoro::Task<bool> openConfirmed(std::shared_ptr<UrlOpener> opener, QUrl url)
{
    co_return co_await opener->openUrlConfirmed(url);
}

// Keeps a step the caller supplied. The call sites spell out the signature because T cannot be
// deduced from a lambda or a function pointer.
template<class T> void takeDefault(std::function<T>& step, std::function<T> fallback)
{
    if (!step)
        step = std::move(fallback);
}

// Has to run before any step is called, since calling an empty std::function throws.
void fillDefaults(BootstrapSteps& steps)
{
    takeDefault<void()>(steps.initializeUiBindings, &requireUiToolkit);
    takeDefault<QCoro::Task<>()>(steps.initializePdfViewer, &startPdfWorker);
    takeDefault<QCoro::Task<>(const PluginRegistry&)>(
        steps.configureDesktopWindow, &configureDesktopWindow);
    takeDefault<QCoro::Task<PdfDownloadStatus>(PdfDownloadService&)>(
        steps.initializeDownloadService, &initializeService);
    takeDefault<QCoro::Task<>()>(steps.startLog, &startApplicationLog);
    takeDefault<void()>(steps.startStaleSupportArchiveDeletion, &startSupportArchiveCleanup);
    takeDefault<void(PreferencesStore&)>(
        steps.installExitListener, [](PreferencesStore& preferences) {
            installSupportArchiveExitListener(
                SupportEmailService::instance(), AppLogService::instance(), &preferences);
        });
    takeDefault<std::unique_ptr<UpdateCheckService>(PreferencesStore&,
        std::shared_ptr<PackageInfo>)>(steps.makeUpdateCheckService, &makeReleaseCheck);
    takeDefault<MyApp*(const MyApp::Config&, const InitialSettings&, const EngineContext&)>(
        steps.startRootApplication, &buildRootApplication);
    takeDefault<QCoro::Task<>(PdfDownloadService&)>(steps.refreshDocument, &refreshService);
}

// Shared by the two recording tasks of awaitBothReportingFirstFailure. The text is empty until one
// fails and is not overwritten after that.
struct FirstFailure
{
    std::optional<QString> text;
};

// Swallows the task's exception, so awaiting the result completes normally whether the task failed
// or not.
QCoro::Task<> recordFailure(QCoro::Task<> task, std::shared_ptr<FirstFailure> first)
{
    try {
        co_await std::move(task);
    } catch (...) {
        // A later failure is dropped. If the user manual fails first and the handbook after it,
        // only the user manual's error is kept, although the handbook is awaited first.
        if (!first->text)
            first->text = describeException(std::current_exception());
    }
}

// Both services are shared with this task, so it never outlives them.
QCoro::Task<> refreshDocumentsAfterStart(QPointer<StartedApplication> started,
    std::function<QCoro::Task<>(PdfDownloadService&)> refresh,
    PerPdfDocument<std::shared_ptr<PdfDownloadService>> services)
{
    // Named first: GCC 12 may destroy temporaries of an awaited expression twice.
    QCoro::Task<> handbookRefresh = refresh(*services[PdfDocumentType::handbook]);
    // Started before the handbook's refresh is awaited, so the two can overlap.
    QCoro::Task<> userManualRefresh = refresh(*services[PdfDocumentType::userManual]);
    QCoro::Task<> both
        = awaitBothReportingFirstFailure(std::move(handbookRefresh), std::move(userManualRefresh));
    co_await std::move(both);
    // The application may have been destroyed during the refreshes; the weak pointer is then null
    // and there is nobody to tell.
    if (started)
        started->markDocumentsRefreshed();
}

} // namespace

// The body runs before the members are destroyed, so the services and the store still exist while
// the root application is taken down.
StartedApplication::~StartedApplication()
{
    // The root application refers to everything else here.
    delete app.data();
}

// The flag is set before the signal, so a slot already finds it true. It means the refreshes have
// ended, not that they succeeded: their failures are logged and do not arrive here.
void StartedApplication::markDocumentsRefreshed()
{
    m_documentsRefreshed = true;
    emit documentsRefreshFinished();
}

QCoro::Task<> awaitBothReportingFirstFailure(QCoro::Task<> first, QCoro::Task<> second)
{
    // Both run already; each records its failure at the moment it happens.
    auto failure = std::make_shared<FirstFailure>();
    QCoro::Task<> firstDone = recordFailure(std::move(first), failure);
    QCoro::Task<> secondDone = recordFailure(std::move(second), failure);
    // The order of these two awaits does not affect which failure is reported, because each task
    // records its own as it happens.
    co_await std::move(firstDone);
    co_await std::move(secondDone);
    if (failure->text)
        logPdfDownloadError(*failure->text);
}

QCoro::Task<std::unique_ptr<StartedApplication>> bootstrapApplication(
    EngineContext context, BootstrapSteps steps)
{
    fillDefaults(steps);
    if (!context.registry)
        throw std::runtime_error("No platform plug-ins were handed to the application.");
    const PluginRegistry& registry = *context.registry;
    // Taken before the first suspension, because the window can be destroyed while a step is
    // awaited; context.root alone would not show that.
    const QPointer<QWidget> rootSlot(context.root);
    // Owns what is made from here on, so an exception in a later step frees it again.
    auto started = std::make_unique<StartedApplication>();

    steps.initializeUiBindings();
    co_await steps.initializePdfViewer();
    co_await steps.configureDesktopWindow(registry);

    started->preferences = registry.plugin(preferencesStorePluginKey);
    // The default window step already fails without this plug-in; the check here also covers a
    // step supplied by the caller.
    if (!started->preferences)
        throw std::runtime_error("The preferences plug-in is not registered.");
    PreferencesStore& preferences = *started->preferences;

    InitialSettings& settings = started->settings;
    settings.themeMode = ThemeController::readInitialMode(preferences);
    settings.defaultTab = PdfNavigationSettingsController::readInitialDefaultTab(preferences);
    settings.defaultPageDistribution
        = PdfNavigationSettingsController::readInitialDefaultPageDistribution(preferences);
    settings.pageNumberOverlayVisible
        = PdfNavigationSettingsController::readInitialPageNumberOverlayVisible(preferences);
    PdfNavigationSessionState::seed(settings.defaultPageDistribution, settings.defaultTab);
    settings.playVideosInFullScreen
        = WebResourcesSettingsController::readInitialPlayVideosInFullScreen(preferences);
    // Has to come before the root application is built: composing the web page options reads this
    // value back.
    setEmbeddedWebViewPlayVideosInFullScreen(settings.playVideosInFullScreen);
    // From here on the run's services reach the host's plug-ins and messenger.
    composeApplicationServices(registry, context.messenger);
    settings.showOpenLogsFolder
        = ResourcesMenuSettingsController::readInitialShowOpenLogsFolder(preferences);
    settings.shortcutOverrides = KeyboardShortcutsController::readInitialOverrides(preferences);

    // Shared ownership lets the detached refresh keep the services beyond the life of the
    // StartedApplication.
    started->downloadServices[PdfDocumentType::handbook] = std::make_shared<PdfDownloadService>(
        preferences, PdfDocumentConfig::handbook(), steps.downloadServiceOptions);
    started->downloadServices[PdfDocumentType::userManual] = std::make_shared<PdfDownloadService>(
        preferences, PdfDocumentConfig::userManual(), steps.downloadServiceOptions);
    QStringList cacheCheckFailures;
    // The documents are checked one after the other, and a failed check does not stop the next.
    // Its text is put aside because the log is not running yet.
    for (PdfDocumentType type : pdfDocumentTypes) {
        auto check
            = checkDocumentCache(steps.initializeDownloadService, *started->downloadServices[type]);
        if (const std::optional<QString> failure = co_await std::move(check))
            cacheCheckFailures.append(*failure);
    }

    auto log = steps.startLog();
    co_await std::move(log);
    // Printed only now, so that the lines reach the log file as well.
    for (const QString& failure : std::as_const(cacheCheckFailures))
        logPdfDownloadError(failure);

    steps.startStaleSupportArchiveDeletion();
    steps.installExitListener(preferences);
    started->updateCheckService
        = steps.makeUpdateCheckService(preferences, registry.plugin(packageInfoPluginKey));
    const std::shared_ptr<UrlOpener> urlOpener = registry.plugin(urlOpenerPluginKey);

    // Tested after the last suspension before the root application is built, so the window cannot
    // vanish between this test and its use through context.root.
    if (!rootSlot)
        throw std::runtime_error("The application window no longer exists.");
    MyApp::Config config;
    config.preferences = &preferences;
    config.initialThemeMode = settings.themeMode;
    config.initialPlayVideosInFullScreen = settings.playVideosInFullScreen;
    config.initialShowOpenLogsFolder = settings.showOpenLogsFolder;
    config.initialShortcutOverrides = settings.shortcutOverrides;
    // Plain pointers only: started keeps the services and must outlive the root application's use
    // of them.
    for (PdfDocumentType type : pdfDocumentTypes)
        config.downloadServices[type] = started->downloadServices[type].get();
    config.updateCheckService = started->updateCheckService.get();
    // Without an opener plug-in the callback stays empty. With one, it shares ownership, so the
    // opener lasts as long as the configuration's copy of the callback.
    if (urlOpener)
        config.openDownloadPage = [urlOpener](QUrl url) { return openConfirmed(urlOpener, url); };
    started->app = steps.startRootApplication(config, settings, context);
    // What the store has to tell (a damaged file set aside at its start, later a refused
    // write) goes to the log and, once, onto the screen.
    preferences.setNoticeHandler([app = QPointer<MyApp>(started->app)](const QString& text) {
        // Comes before the tests below, so the notice is printed even when the application or its
        // shell is gone and nothing can appear on screen.
        debugPrint(text);
        if (!app)
            return;
        // The shell may be absent or of another type; the cast gives null in both cases and the
        // notice stays in the log only.
        auto* shell = qobject_cast<AppShell*>(app->shell());
        if (!shell || !shell->snackMessages())
            return;
        SnackMessage message;
        message.text = text;
        message.durationMs = 10000;
        shell->snackMessages()->showMessage(std::move(message));
    });

    // The task watches started through a weak pointer. Returning the unique_ptr moves ownership
    // but not the object, so that pointer stays valid for the caller's instance.
    detach(refreshDocumentsAfterStart(
        started.get(), steps.refreshDocument, started->downloadServices));
    co_return started;
}

} // namespace veloran
