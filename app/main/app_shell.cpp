/*
 * Builds the application's main screen and keeps it in step with the navigation history. A change
 * in the history runs refresh, which first settles the remembered sub-destination and the active
 * web view, then passes the result to the actions, the app bar, the Resources hub and the page
 * stack. Pages report back through callbacks guarded by a QPointer. The counter building_ is above
 * zero while widgets are built or updated, and applyStateSafely uses it to put off changes asked
 * for in that time. The destructor cuts outside connections before it deletes the pages.
 */
#include "app/main/app_shell.h"

#include "app/controllers/keyboard_shortcuts_controller.h"
#include "app/controllers/resources_menu_settings_scope.h"
#include "app/controllers/shared_pdf_viewer_controller_holder.h"
#include "app/controls/about_app_button.h"
#include "app/controls/app_bar.h"
#include "app/controls/app_bar_button.h"
#include "app/controls/reset_all_settings_button.h"
#include "app/controls/shortcut_change_notice_dialog.h"
#include "app/controls/side_menu.h"
#include "app/controls/update_available_insert_overlay.h"
#include "app/main/active_root_destination_scope.h"
#include "app/navigation/destinations.h"
#include "app/navigation/navigation_history_controller.h"
#include "app/navigation/pdf_toolbar_history_tracker.h"
#include "app/navigation/resources_hub_session_state.h"
#include "app/pages/resources_hub_page.h"
#include "app/navigation/web_view_navigation_generation_tracker.h"
#include "app/services/pdf_download_service.h"
#include "app/services/window_state_service.h"
#include "engine/async.h"
#include "engine/binary_messenger.h"

#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace veloran {


// The member options_ is declared first and so is initialised first; the later initialisers must
// read it and not the parameter, which has been moved from.
AppShell::AppShell(AppShellOptions options, QWidget* parent)
    : QWidget(parent)
    , options_(std::move(options))
    , controller_(std::make_unique<NavigationHistoryController>())
    , handbookHolder_(options_.handbookHolder ? options_.handbookHolder
                                              : &HandbookPdfViewerControllerHolder::instance())
    , userManualHolder_(options_.userManualHolder
              ? options_.userManualHolder
              : &UserManualPdfViewerControllerHolder::instance())
    , activeResourcesSubDestinationIndex_(
          ResourcesHubSessionState::lastSelectedSubDestinationIndex())
    , messenger_(options_.messenger)
{
    setObjectName(QStringLiteral("appShell"));
    if (!options_.pageBuilder)
        options_.pageBuilder = buildPageForDestination;
    if (!options_.resourcesHubPageBuilder)
        options_.resourcesHubPageBuilder = defaultResourcesHubPageBuilder;
    if (!options_.showShortcutUpdateNotices)
        options_.showShortcutUpdateNotices = showNewShortcutUpdateNotices;

    handbookPdfHistory_ = std::make_unique<PdfToolbarHistoryTracker>(
        handbookHolder_, [this] { handlePdfHistoryChanged(); }, pdfHistoryDebounce);
    userManualPdfHistory_ = std::make_unique<PdfToolbarHistoryTracker>(
        userManualHolder_, [this] { handlePdfHistoryChanged(); }, pdfHistoryDebounce);
    webViewGenerationTracker_
        = std::make_unique<WebViewNavigationGenerationTracker>(controller_->currentLocation());

    // When the tracker reports a destination as left, its stored navigation state goes too, so
    // Back and Forward do not rely on the state of a page that is no longer active.
    webViewGenerationTracker_->attach(
        controller_.get(), [this](int left) { webViewNavigationStates_.erase(left); });
    handbookPdfHistory_->attach();
    userManualPdfHistory_->attach();
    for (PdfViewerControllerHolding* holder : {handbookHolder_, userManualHolder_}) {
        listenerConnections_.push_back(
            connect(holder, &PdfViewerControllerHolding::navigationInFlightChanged, this,
                &AppShell::handlePdfNavigationInFlightChanged));
    }
    initializeDesktopWindowPersistence();
    installAppMenuHandler();

    // Needs the page builders, both PDF histories and the generation tracker, because it builds
    // all pages and ends with a full refresh.
    buildScreen();
    lookUpShortcutsController();

    listenerConnections_.push_back(connect(
        controller_.get(), &NavigationHistoryController::changed, this, &AppShell::refresh));
    for (PdfDownloadService* service :
        {options_.handbookPdfDownloadService, options_.userManualPdfDownloadService}) {
        if (service) {
            // Records the starting value, so that the first notification counts as a change only
            // if the document has really appeared or gone since.
            documentAvailability_[service] = service->snapshot().hasCachedPdf;
            listenerConnections_.push_back(connect(service, &PdfDownloadService::changed, this,
                [this, service] { handleDownloadServiceChanged(service); }));
        }
    }
    if (auto* settings
        = WidgetScope<ResourcesMenuSettingsScope, ResourcesMenuSettingsController>::find(this)) {
        // The default hub builder reads showOpenLogsFolder each time it runs, so a settings change
        // needs only the hub refreshed, not the whole shell.
        listenerConnections_.push_back(connect(settings, &ResourcesMenuSettingsController::changed,
            this, &AppShell::refreshResourcesHub));
    }
}

AppShell::~AppShell()
{
    // Moved out and cleared before the call, so code that runs during the release finds nothing
    // left to release.
    if (releaseDrawerWebViewCover_) {
        auto release = std::move(releaseDrawerWebViewCover_);
        releaseDrawerWebViewCover_ = {};
        release();
    }
    disconnect(shortcutsConnection_);
    shortcutsController_ = nullptr;
    removeAppMenuHandler();
    disposeDesktopWindowPersistence();
    handbookPdfHistory_->dispose();
    userManualPdfHistory_->dispose();
    // The senders can outlive the shell, as the process-wide holders do, and must not call into it
    // while it is being taken apart.
    for (const QMetaObject::Connection& connection : listenerConnections_)
        disconnect(connection);
    webViewGenerationTracker_->detach();
    // The pages go while the shell is still whole: they may report to it as they go.
    ++building_;
    // The counter stays raised from here on: a change passed to applyStateSafely is queued with
    // the shell as its context, and Qt drops it once the shell is destroyed.
    delete sideMenu_;
    delete pages_;
    // A null stack makes page, refresh and the hub refresh return early if something still calls
    // them.
    pages_ = nullptr;
    resourcesHub_ = nullptr;
}

// --- building -------------------------------------------------------------------------------

void AppShell::buildScreen()
{
    ++building_;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    appBar_ = new AppBar;
    appBarOverlay_ = new UpdateAvailableInsertOverlay(appBar_, 0, this);
    column->addWidget(appBarOverlay_);
    aboutButton_ = new AboutAppButton;
    aboutButton_->setProperty("iconButton", true);
    aboutButton_->setFixedSize(AppBarButton::buttonSize, AppBarButton::buttonSize);
    appBar_->addContextAction(aboutButton_);
    resetAllSettingsButton_ = new ResetAllSettingsButton;
    resetAllSettingsButton_->setProperty("iconButton", true);
    resetAllSettingsButton_->setFixedSize(AppBarButton::buttonSize, AppBarButton::buttonSize);
    appBar_->addContextAction(resetAllSettingsButton_);
    connect(appBar_->menuButton(), &QAbstractButton::clicked, this, &AppShell::openDrawer);
    connect(appBar_->backButton(), &QAbstractButton::clicked, this,
        [this] { detach(handleInAppBack()); });
    connect(appBar_->forwardButton(), &QAbstractButton::clicked, this,
        [this] { detach(handleForward()); });

    pages_ = new QStackedWidget(this);
    pages_->setObjectName(QStringLiteral("rootPages"));
    // Attached before buildPages runs, so the pages are created under a stack that already carries
    // the scope.
    activeRootScope_ = new ActiveRootDestinationScope(rootIndex(), this);
    ActiveRootDestinationScope::attach(pages_, activeRootScope_);
    column->addWidget(pages_, 1);

    // Starts with no actions; the refresh at the end of this method fills them in once the pages
    // exist.
    actionHandlers_ = new AppActionHandlers(this, {}, true, false);
    sideMenu_ = new SideMenu(this);
    connect(sideMenu_, &SideMenu::openChanged, this, &AppShell::handleDrawerChanged);
    connect(sideMenu_, &SideMenu::destinationSelected, this, &AppShell::selectDrawerDestination);
    connect(sideMenu_, &SideMenu::quitRequested, this, [this] {
        closeDrawer();
        detach(quitApplication());
    });

    // Runs with building_ raised, so a change that a page asks for through applyStateSafely while
    // it is being created waits until the screen is complete.
    buildPages();
    --building_;
    refresh();
}

void AppShell::buildPages()
{
    // Pages are added in destination order, which makes the stack index equal to the destination
    // index; page() and refresh rely on this.
    const DestinationPageArguments arguments = pageArguments();
    for (int i = 0; i < rootDestinationCount; ++i) {
        if (i == resourcesDestinationIndex) {
            // The null last argument tells the builder that there is no hub yet; later refreshes
            // pass the present one.
            resourcesHub_
                = options_.resourcesHubPageBuilder(pages_, resourcesHubArguments(), nullptr);
            pages_->addWidget(resourcesHub_);
        } else {
            pages_->addWidget(options_.pageBuilder(i, arguments, pages_));
        }
    }
}

QWidget* AppShell::page(int destinationIndex) const
{
    return pages_ ? pages_->widget(destinationIndex) : nullptr;
}

DestinationPageArguments AppShell::pageArguments()
{
    DestinationPageArguments arguments;
    arguments.activeDestinationIndex = rootIndex();
    arguments.webViewPageGenerations = webViewGenerationTracker_->generations();
    // The callback is copied into pages, so it holds a guarded pointer and does nothing once the
    // shell is gone.
    QPointer<AppShell> self(this);
    arguments.onWebViewNavigationStateChanged
        = [self](const WebViewDestinationNavigationState& state) {
              if (self)
                  self->handleWebViewNavigationStateChanged(state);
          };
    return arguments;
}

ResourcesHubPageArguments AppShell::resourcesHubArguments()
{
    QPointer<AppShell> self(this);
    ResourcesHubPageArguments arguments;
    arguments.initialSubDestinationIndex = activeResourcesSubDestinationIndex_;
    // The history wins over the memory: if the location names sub-destination 3 while 1 is
    // remembered, 3 is selected; if it names none, 1 stays selected.
    arguments.selectedSubDestinationIndex
        = resourcesSubDestinationIndexForNavigationLocation(currentLocation())
              .value_or(activeResourcesSubDestinationIndex_);
    arguments.onSubDestinationChanged = [self](int index) {
        if (self)
            self->handleResourcesSubDestinationChanged(index);
    };
    arguments.activeWebViewDestinationIndex = effectiveActiveWebViewDestinationIndex();
    arguments.webViewPageGenerations = webViewGenerationTracker_->generations();
    arguments.onWebViewNavigationStateChanged = pageArguments().onWebViewNavigationStateChanged;
    arguments.handbookPdfDownloadService = options_.handbookPdfDownloadService;
    arguments.userManualPdfDownloadService = options_.userManualPdfDownloadService;
    arguments.onReturnToWebViewDestination = [self](int location) {
        if (self)
            self->handleReturnToWebViewDestination(location);
    };
    return arguments;
}

QWidget* AppShell::defaultResourcesHubPageBuilder(
    QWidget* parent, const ResourcesHubPageArguments& arguments, QWidget* current)
{
    ResourcesHubPageConfig config;
    config.initialSubDestinationIndex = arguments.initialSubDestinationIndex;
    config.selectedSubDestinationIndex = arguments.selectedSubDestinationIndex;
    config.onSubDestinationChanged = arguments.onSubDestinationChanged;
    config.activeWebViewDestinationIndex = arguments.activeWebViewDestinationIndex;
    config.webViewPageGenerations = arguments.webViewPageGenerations;
    config.onWebViewNavigationStateChanged = arguments.onWebViewNavigationStateChanged;
    config.onReturnToWebViewDestination = arguments.onReturnToWebViewDestination;
    config.handbookPdfDownloadService = arguments.handbookPdfDownloadService;
    config.userManualPdfDownloadService = arguments.userManualPdfDownloadService;
    config.showOpenLogsFolder = ResourcesMenuSettingsScope::of(parent).showOpenLogsFolder();
    return ResourcesHubPage::build(parent, std::move(config), current);
}

void AppShell::refresh()
{
    if (!pages_)
        return;
    // A counter and not a flag, because refreshes nest: refreshResourcesHub takes it from 1 to 2
    // and back to 1, and changes stay deferred until the outer refresh ends.
    ++building_;
    // Both syncs come first because the steps below read their results: the hub arguments use the
    // remembered sub-destination and the web view generations.
    syncRememberedResourcesSubDestinationFromHistory();
    syncEffectiveActiveWebViewDestination();
    actionHandlers_->setActions(allActions());
    refreshAppBar();
    const int root = rootIndex();
    activeRootScope_->setActiveDestinationIndex(root);
    refreshResourcesHub();
    // Switched last, so a page comes into view with its app bar, actions and hub already up to
    // date.
    pages_->setCurrentIndex(root);
    --building_;
}

void AppShell::handleDownloadServiceChanged(const PdfDownloadService* service)
{
    // A download notifies on every percent; only whether its document is there changes the
    // actions.
    const bool available = service->snapshot().hasCachedPdf;
    // A service not seen before is entered as false, which counts as a change only if its document
    // is present.
    bool& known = documentAvailability_[service];
    const bool changed = known != available;
    known = available;
    if (!changed || !pages_)
        return;
    ++building_;
    actionHandlers_->setActions(allActions());
    --building_;
}

void AppShell::refreshResourcesHub()
{
    if (!pages_ || !resourcesHub_)
        return;
    ++building_;
    // The builder may update the present hub and return it, or return a new one; the swap below is
    // for a new one, and a null result keeps the old.
    QWidget* hub = options_.resourcesHubPageBuilder(pages_, resourcesHubArguments(), resourcesHub_);
    if (hub && hub != resourcesHub_) {
        // Inserting the new hub moves the old one and later pages up by one, and removing the old
        // moves them back, so the index saved here names the same destination afterwards. Qt may
        // change the current page in between.
        const int current = pages_->currentIndex();
        pages_->insertWidget(resourcesDestinationIndex, hub);
        pages_->removeWidget(resourcesHub_);
        // Removing a widget from the stack does not delete it. The deferred delete lets a call
        // from the old hub that is still running return first.
        resourcesHub_->deleteLater();
        resourcesHub_ = hub;
        pages_->setCurrentIndex(current);
    }
    --building_;
}

void AppShell::refreshAppBar()
{
    const int root = rootIndex();
    appBar_->setTitle(title());
    aboutButton_->setVisible(root == homeDestinationIndex);
    resetAllSettingsButton_->setVisible(root == settingsDestinationIndex);
    appBar_->backButton()->setEnabled(effectiveCanGoBack());
    appBar_->forwardButton()->setEnabled(effectiveCanGoForward());
}

void AppShell::applyStateSafely(std::function<void()> change)
{
    // Outside any build the change runs before this method returns, so callers must cope with both
    // immediate and later execution.
    if (building_ == 0) {
        change();
        return;
    }
    // Asked for while the shell or a page below it is being built: after this turn.
    QTimer::singleShot(0, this, std::move(change));
}

void AppShell::syncRememberedResourcesSubDestinationFromHistory()
{
    const std::optional<int> named
        = resourcesSubDestinationIndexForNavigationLocation(currentLocation());
    // A location outside Resources names no sub-destination and leaves the memory alone, so the
    // hub keeps its last choice. The session state holds a copy, from which a newly constructed
    // shell starts.
    if (!named || *named == activeResourcesSubDestinationIndex_)
        return;
    activeResourcesSubDestinationIndex_ = *named;
    ResourcesHubSessionState::setLastSelectedSubDestinationIndex(*named);
}

void AppShell::syncEffectiveActiveWebViewDestination()
{
    // The tracker compares the web view now active with the one it knew and returns the
    // destination that was left, if any.
    const std::optional<int> left
        = webViewGenerationTracker_->handleEffectiveActiveDestinationChanged(
            effectiveActiveWebViewDestinationIndex());
    if (left)
        webViewNavigationStates_.erase(*left);
}

} // namespace veloran
