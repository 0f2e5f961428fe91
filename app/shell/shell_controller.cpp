/*
 * Keeps the shell's navigation state and turns shortcuts, menu calls and page reports into history
 * moves. The location in m_history is the main source: root index, Resources sub-destination,
 * active document and active web page are derived from it on request, with
 * m_activeResourcesSubDestinationIndex filling in while another root is shown. A history change
 * runs notifyChanged(), which brings the dependent state in line before it signals. Reports that
 * may arrive while the screen is being built pass through applyStateSafely(). Back and Forward
 * combine page, web and destination histories in a short-lived ShellHistories.
 */
#include "app/shell/shell_controller.h"

#include "app/documents/pdf_download_service.h"
#include "app/reader/pdf_navigation_session_state.h"
#include "app/reader/pdf_toolbar_history_tracker.h"
#include "app/reader/shared_pdf_viewer_controller_holder.h"
#include "app/resources_hub/resources_hub_session_state.h"
#include "app/shell/destinations.h"
#include "app/shell/navigation_history_controller.h"
#include "app/shell/quit_sequence.h"
#include "app/shell/shell_app_menu.h"
#include "app/shell/shell_general_action_map.h"
#include "app/shell/shell_histories.h"
#include "app/shell/shell_pdf_action_map.h"
#include "app/shell/shell_screen.h"
#include "app/shell/shell_web_view_action_map.h"
#include "app/shell/shell_window_persistence.h"
#include "app/shell/web_view_navigation_generation_tracker.h"
#include "app/shortcuts/keyboard_shortcuts_controller.h"
#include "app/theme/theme_controller.h"
#include "app/web_pages/web_view_cover.h"
#include "engine/async.h"
#include "pdfview/pdf_viewer_controller.h"
#include "platform/window_control.h"

#include <QPointer>
#include <QTimer>
#include <stdexcept>

namespace veloran {

namespace {

// Turns a move without a result into a task that gives true once the move is done, which is how
// handleInAppBack() reports that something went back.
QCoro::Task<bool> awaitMove(QCoro::Task<> move)
{
    co_await std::move(move);
    co_return true;
}

// The callables are parameters by value, so they live in the coroutine's frame across both awaits.
// The flush starts only after the deletion has finished, the same order as in quitApplication().
QCoro::Task<> deleteArchiveThenFlushLog(
    std::function<QCoro::Task<>()> deleteLogsArchive, std::function<QCoro::Task<>()> flushLog)
{
    QCoro::Task<> deleting = deleteLogsArchive();
    co_await std::move(deleting);
    QCoro::Task<> flushing = flushLog();
    co_await std::move(flushing);
}

// Stops construction early when a holder is null, because the constructor connects to it and
// backForwardSources() dereferences it without a test.
PdfViewerControllerHolding* requiredHolder(PdfViewerControllerHolding* holder)
{
    if (!holder)
        throw std::logic_error("ShellController needs both documents' holders");
    return holder;
}

} // namespace

// --- set-up and disposal ----------------------------------------------------------------------

ShellController::BuildScope::BuildScope(ShellController& controller)
    : m_controller(controller)
{
    // A counter rather than a flag, so scopes can nest: with two open the count is 2, and closing
    // the inner one leaves 1, which still means building.
    ++m_controller.m_building;
}

ShellController::BuildScope::~BuildScope()
{
    --m_controller.m_building;
}

ShellController::ShellController(
    ShellControllerOptions options, ShellScreen* screen, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_screen(screen)
    , m_history(std::make_unique<NavigationHistoryController>())
    , m_activeResourcesSubDestinationIndex(
          ResourcesHubSessionState::lastSelectedSubDestinationIndex())
    , m_generalActions(std::make_unique<ShellGeneralActionMap>(*this, *screen))
    , m_pdfActions(std::make_unique<ShellPdfActionMap>(*this))
    , m_webViewActions(std::make_unique<ShellWebViewActionMap>(*this))
{
    // The trackers are only created here. They are attached further down, once the generation
    // tracker exists, because a report from one can run notifyChanged(), which uses it.
    for (PdfDocumentType type : pdfDocumentTypes) {
        m_pdfHistories[type] = std::make_unique<PdfToolbarHistoryTracker>(
            requiredHolder(m_options.documents[type].holder), [this] { handlePdfHistoryChanged(); },
            pdfHistoryDebounce);
    }
    m_webViewGenerationTracker
        = std::make_unique<WebViewNavigationGenerationTracker>(m_history->currentLocation());

    m_webViewGenerationTracker->attach(
        m_history.get(), [this](int left) { m_webViewNavigationStates.erase(left); });
    for (PdfDocumentType type : pdfDocumentTypes) {
        m_pdfHistories[type]->attach();
        m_listenerConnections.append(connect(m_options.documents[type].holder,
            &PdfViewerControllerHolding::navigationInFlightChanged, this,
            &ShellController::handlePdfHistoryChanged));
    }
    m_windowPersistence = new ShellWindowPersistence(
        m_options.preferences, m_options.windowControl, m_options.displays,
        [this] { detach(deleteArchiveThenFlushLog(deleteLogsArchiveStep(), flushLogStep())); },
        this);
    m_appMenu = new ShellAppMenu(
        m_options.messenger,
        [self = QPointer<ShellController>(this)](MethodCall call) {
            if (!self)
                return readyTask(MethodResult::success());
            return self->handleAppMenuCall(std::move(call));
        },
        this);

    // Brings the dependent state in line once before changes are listened to. The history starts
    // at location 0, which names no sub-destination, so the index restored from the session is
    // kept.
    syncRememberedResourcesSubDestinationFromHistory();
    syncEffectiveActiveWebViewDestination();
    m_listenerConnections.append(connect(m_history.get(), &NavigationHistoryController::changed,
        this, &ShellController::notifyChanged));
    for (PdfDocumentType type : pdfDocumentTypes) {
        if (PdfDownloadService* service = m_options.documents[type].downloadService) {
            // Records the starting availability, so that the first signal is compared with the
            // real state and not with a default of false.
            m_documentAvailability[service] = service->snapshot().hasCachedPdf;
            m_listenerConnections.append(connect(service, &PdfDownloadService::changed, this,
                [this, service] { handleDownloadServiceChanged(service); }));
        }
    }
}

ShellController::~ShellController()
{
    // Changes reported from here on are dropped with this object.
    ++m_building;
    releaseDrawerWebViewCover();
    m_appMenu->dispose();
    m_windowPersistence->dispose();
    for (PdfDocumentType type : pdfDocumentTypes)
        m_pdfHistories[type]->dispose();
    // Cut by hand because QObject drops connections only in its own destructor, after the members
    // used by these slots have been destroyed.
    for (const QMetaObject::Connection& connection : m_listenerConnections)
        disconnect(connection);
    m_webViewGenerationTracker->detach();
}

void ShellController::setShortcutsController(KeyboardShortcutsController* controller)
{
    m_appMenu->setShortcutsController(controller);
}

// --- derived state ----------------------------------------------------------------------------

int ShellController::currentLocation() const
{
    return m_history->currentLocation();
}

int ShellController::rootIndex() const
{
    return rootDestinationIndexForNavigationLocation(currentLocation());
}

int ShellController::effectiveActiveResourcesSubDestinationIndex() const
{
    // The location wins when it names a sub-destination: 103 gives 0 whatever is remembered. At
    // Settings (9) the remembered index is returned.
    return resourcesSubDestinationIndexForNavigationLocation(currentLocation())
        .value_or(m_activeResourcesSubDestinationIndex);
}

std::optional<int> ShellController::effectiveActiveWebViewDestinationIndex() const
{
    const int sub = effectiveActiveResourcesSubDestinationIndex();
    // The root must be tested as well, because the sub-destination is known on other roots too: at
    // Settings with 2 remembered, sub is 2 but no web page is active. The second test keeps the
    // conversion below from throwing.
    if (rootIndex() != resourcesDestinationIndex || !isWebViewBackedResourcesSubDestination(sub))
        return std::nullopt;
    return webViewDestinationIndexForResourcesSubDestination(sub);
}

std::optional<PdfDocumentType> ShellController::activePdfDocumentType() const
{
    if (rootIndex() != resourcesDestinationIndex)
        return std::nullopt;
    // 6 and 7 are the two sub-destinations that show a document; their locations are 106 and 108.
    switch (effectiveActiveResourcesSubDestinationIndex()) {
    case 6:
        return PdfDocumentType::handbook;
    case 7:
        return PdfDocumentType::userManual;
    default:
        return std::nullopt;
    }
}

std::optional<ShellController::ActiveDocument> ShellController::activeDocument() const
{
    const std::optional<PdfDocumentType> type = activePdfDocumentType();
    if (!type)
        return std::nullopt;
    const PdfDocumentBundle& document = m_options.documents[*type];
    return ActiveDocument {
        *type, document.holder, m_pdfHistories[*type].get(), document.downloadService};
}

PdfToolbarHistoryTracker& ShellController::pdfHistory(PdfDocumentType type) const
{
    return *m_pdfHistories[type];
}

bool ShellController::isActivePdfDocumentAvailable() const
{
    const std::optional<ActiveDocument> document = activeDocument();
    // Without a document nothing can be missing, so the answer is true. With one, a missing
    // download service counts as not available.
    if (!document)
        return true;
    return document->service && document->service->snapshot().hasCachedPdf;
}

const WebViewDestinationNavigationState* ShellController::activeWebViewNavigationState() const
{
    const std::optional<int> web = effectiveActiveWebViewDestinationIndex();
    if (!web)
        return nullptr;
    const auto it = m_webViewNavigationStates.find(*web);
    // Points into the map, so the result must not be kept past a change that may erase the entry.
    return it == m_webViewNavigationStates.end() ? nullptr : &it->second;
}

bool ShellController::hasActiveWebViewNavigation() const
{
    const WebViewDestinationNavigationState* state = activeWebViewNavigationState();
    // A reported state alone is not enough; both the navigation and the zoom target must be set.
    return state && state->navigation && state->zoomTarget;
}

ShellController::BackForwardSources ShellController::backForwardSources() const
{
    const std::optional<ActiveDocument> document = activeDocument();
    return BackForwardSources {document ? document->history : nullptr,
        activeWebViewNavigationState(), document && document->holder->navigationInFlight()};
}

bool ShellController::effectiveCanGoBack() const
{
    // The sources are gathered anew for each query, so the answer follows the location and
    // document of this moment. Outside a document the page history is null and the in-flight flag
    // false.
    const BackForwardSources sources = backForwardSources();
    ShellHistories histories(
        sources.pageHistory, sources.webState, sources.navigationInFlight, *m_history);
    return histories.chain().canGoBack();
}

bool ShellController::effectiveCanGoForward() const
{
    const BackForwardSources sources = backForwardSources();
    ShellHistories histories(
        sources.pageHistory, sources.webState, sources.navigationInFlight, *m_history);
    return histories.chain().canGoForward();
}

QString ShellController::title() const
{
    const int root = rootIndex();
    // Resources takes the title of its sub-destination, so location 108 gives "User's Manual" and
    // not "Resources".
    if (root == resourcesDestinationIndex)
        return resourcesSubDestinationTitle(effectiveActiveResourcesSubDestinationIndex());
    const auto& table = appDestinations();
    if (root >= 0 && root < int(table.size()))
        return table[size_t(root)].title;
    return QStringLiteral("Veloran");
}

bool ShellController::isDestinationVisible(int destinationIndex, bool desktopPlatform)
{
    const auto& table = appDestinations();
    if (destinationIndex < 0 || destinationIndex >= int(table.size()))
        return false;
    // The quit row is marked hidden in the table, so it shows only through the second condition,
    // on desktop platforms.
    return table[size_t(destinationIndex)].isVisible
        || (destinationIndex == quitDestinationIndex && desktopPlatform);
}

// --- changes ----------------------------------------------------------------------------------

void ShellController::notifyChanged()
{
    // The order matters: the state of a web page that was left is erased before the glass is
    // checked, since canMagnify() reads it, and the signal comes last so that listeners read
    // settled state.
    syncRememberedResourcesSubDestinationFromHistory();
    syncEffectiveActiveWebViewDestination();
    releaseStaleMagnifyingGlass();
    emit changed();
}

void ShellController::applyStateSafely(std::function<void()> change)
{
    // Runs the change at once outside building. A queued change has this object as its context, so
    // it is dropped if the controller is destroyed first; because state can move on meanwhile,
    // callers repeat their tests inside the change.
    if (m_building == 0) {
        change();
        return;
    }
    // Asked for while the screen or a page below it is being built: after this turn.
    QTimer::singleShot(0, this, std::move(change));
}

void ShellController::syncRememberedResourcesSubDestinationFromHistory()
{
    const std::optional<int> named
        = resourcesSubDestinationIndexForNavigationLocation(currentLocation());
    // A location outside Resources names nothing and leaves the remembered index alone, so the
    // side menu can later return to the same sub-destination.
    if (!named || *named == m_activeResourcesSubDestinationIndex)
        return;
    m_activeResourcesSubDestinationIndex = *named;
    ResourcesHubSessionState::setLastSelectedSubDestinationIndex(*named);
}

void ShellController::syncEffectiveActiveWebViewDestination()
{
    const std::optional<int> left
        = m_webViewGenerationTracker->handleEffectiveActiveDestinationChanged(
            effectiveActiveWebViewDestinationIndex());
    // The tracker names a web destination that is no longer active; its last report is dropped so
    // that a later visit does not start from it.
    if (left)
        m_webViewNavigationStates.erase(*left);
}

void ShellController::handlePdfHistoryChanged()
{
    applyStateSafely([self = QPointer<ShellController>(this)] {
        if (self)
            self->notifyChanged();
    });
}

void ShellController::handleDownloadServiceChanged(const PdfDownloadService* service)
{
    // A download notifies on every percent; only whether its document is there changes the
    // actions.
    const bool available = service->snapshot().hasCachedPdf;
    bool& known = m_documentAvailability[service];
    // Compared before the new value is stored. Going from 41 to 42 percent leaves hasCachedPdf as
    // it was, so nothing is signalled.
    const bool changedAvailability = known != available;
    known = available;
    if (!changedAvailability)
        return;
    // A document that went takes the glass with it.
    releaseStaleMagnifyingGlass();
    emit actionsChanged();
}

// --- navigation -------------------------------------------------------------------------------

void ShellController::recordPendingPage()
{
    if (const std::optional<ActiveDocument> document = activeDocument())
        document->history->recordPendingPage();
}

QCoro::Task<bool> ShellController::handleInAppBack()
{
    // Comes before the sources are read: a page still waiting to be recorded can change whether
    // the page history is able to go back.
    recordPendingPage();
    const BackForwardSources sources = backForwardSources();
    ShellHistories histories(sources.pageHistory, sources.webState, false, *m_history);
    BackForwardHistory* target = histories.chain().backTarget();
    if (!target)
        return readyTask(false);
    // The target belongs to the local histories object, which is gone when this returns. That
    // works because a task from goBack() does not need its history to stay alive.
    return awaitMove(target->goBack());
}

QCoro::Task<> ShellController::handleForward()
{
    recordPendingPage();
    const BackForwardSources sources = backForwardSources();
    ShellHistories histories(sources.pageHistory, sources.webState, false, *m_history);
    // Used without a null test because forwardTarget() falls back to the destination history; at
    // its newest entry, going forward there does nothing.
    return histories.chain().forwardTarget()->goForward();
}

void ShellController::handleSystemBack()
{
    detach(handleInAppBack());
}

void ShellController::navigateFromShortcut(int location)
{
    // Closed first and regardless of the outcome, since navigateTo() does nothing when the
    // location is already current.
    m_screen->closeSideMenu();
    m_history->navigateTo(location);
}

void ShellController::navigateToResourcesSubDestination(int subDestinationIndex)
{
    // Sub-destination 8 has no location, so the conversion throws for it before the side menu is
    // closed.
    navigateFromShortcut(navigationLocationForResourcesSubDestination(subDestinationIndex));
}

bool ShellController::canMagnify() const
{
    // An active document decides alone: the glass needs its PDF in the cache. Only without a
    // document does the web page count.
    if (activeDocument())
        return isActivePdfDocumentAvailable();
    return hasActiveWebViewNavigation();
}

bool ShellController::isMagnifyingGlassOn() const
{
    // The glass belongs to the sub-destination it was switched on in. canMagnify() is needed
    // besides the index: switched on at 6 and then moved to Settings, the effective index is still
    // the remembered 6, but no document is active.
    return m_magnifyingGlassSubDestinationIndex && canMagnify()
        && effectiveActiveResourcesSubDestinationIndex() == *m_magnifyingGlassSubDestinationIndex;
}

bool ShellController::releaseStaleMagnifyingGlass()
{
    if (!m_magnifyingGlassSubDestinationIndex || isMagnifyingGlassOn())
        return false;
    m_magnifyingGlassSubDestinationIndex.reset();
    return true;
}

void ShellController::toggleMagnifyingGlass()
{
    if (!canMagnify())
        return;
    // A glass left over from another sub-destination counts as off here, so toggling moves it to
    // the current one.
    if (isMagnifyingGlassOn())
        m_magnifyingGlassSubDestinationIndex.reset();
    else
        m_magnifyingGlassSubDestinationIndex = effectiveActiveResourcesSubDestinationIndex();
    notifyChanged();
}

PdfViewerControllerHolding* ShellController::activePdfHolder() const
{
    const std::optional<ActiveDocument> document = activeDocument();
    return document ? document->holder : nullptr;
}

void ShellController::selectDrawerDestination(int destinationIndex)
{
    // Also turns away the quit row (10), which is not a root destination.
    if (destinationIndex < 0 || destinationIndex >= rootDestinationCount)
        return;
    // Resources reopens where the user left it: with 2 remembered, the location is 104.
    const int location = destinationIndex == resourcesDestinationIndex
        ? navigationLocationForResourcesSubDestination(m_activeResourcesSubDestinationIndex)
        : destinationIndex;
    m_history->navigateTo(location);
    m_screen->closeSideMenu();
}

void ShellController::releaseDrawerWebViewCover()
{
    if (!m_releaseDrawerWebViewCover)
        return;
    // Taken out and cleared before the call, so a nested call finds nothing and the cover is
    // released once. The explicit reset is needed because a moved-from std::function has no
    // specified content.
    auto release = std::move(m_releaseDrawerWebViewCover);
    m_releaseDrawerWebViewCover = {};
    release();
}

void ShellController::handleDrawerChanged(bool open)
{
    // Any earlier cover is given back first, so two reports of an open menu in a row do not hold
    // two.
    releaseDrawerWebViewCover();
    // The side menu is drawn above the native web views: they stay covered while it is open.
    if (open && m_options.webViewCover)
        m_releaseDrawerWebViewCover = m_options.webViewCover->cover();
    m_isDrawerOpen = open;
    notifyChanged();
}

// --- reports from the Resources hub -----------------------------------------------------------

void ShellController::handleWebViewNavigationStateChanged(
    const WebViewDestinationNavigationState& state)
{
    if (!WebViewNavigationGenerationTracker::isWebViewDestinationIndex(state.destination))
        return;
    // The generation is compared inside the change, not before it, because a queued report can run
    // after the user has left the page; one from an earlier generation is then dropped.
    applyStateSafely([self = QPointer<ShellController>(this), state] {
        if (!self
            || state.generation
                != self->m_webViewGenerationTracker->generationFor(state.destination))
            return;
        self->m_webViewNavigationStates[state.destination] = state;
        self->notifyChanged();
    });
}

void ShellController::handleReturnToWebViewDestination(int location)
{
    m_history->navigateTo(location);
}

void ShellController::handleResourcesSubDestinationChanged(int subDestinationIndex)
{
    if (effectiveActiveResourcesSubDestinationIndex() == subDestinationIndex)
        return;
    applyStateSafely([self = QPointer<ShellController>(this), subDestinationIndex] {
        // Tested again because the location may have changed while this was queued.
        if (!self || self->effectiveActiveResourcesSubDestinationIndex() == subDestinationIndex)
            return;
        // Set before navigateTo(), whose signal runs notifyChanged() at once; the sync there then
        // finds the index already in place.
        self->m_activeResourcesSubDestinationIndex = subDestinationIndex;
        ResourcesHubSessionState::setLastSelectedSubDestinationIndex(subDestinationIndex);
        if (self->rootIndex() == resourcesDestinationIndex) {
            self->m_history->navigateTo(
                navigationLocationForResourcesSubDestination(subDestinationIndex));
        }
        // Read after the move, so this is the document now shown, and its history receives the
        // page it opens on.
        if (const std::optional<ActiveDocument> document = self->activeDocument())
            document->history->recordCurrentPage();
        // Needed even though navigateTo() signals: on another root only the remembered index has
        // changed and no move takes place.
        self->notifyChanged();
    });
}

// --- actions ----------------------------------------------------------------------------------

AppActionCallbacks ShellController::actions() const
{
    AppActionCallbacks all = m_generalActions->actions();
    // merge() keeps a key that is already present, so for an action in more than one map the
    // general one wins, then the document one.
    all.merge(m_pdfActions->actions());
    all.merge(m_webViewActions->actions());
    return all;
}

void ShellController::openPdfNavigation(std::optional<PdfNavigationTabId> tab)
{
    const std::optional<ActiveDocument> document = activeDocument();
    if (!document || !m_screen->hasPdfNavigationButton())
        return;
    // Remembered before the popover is shown, so the choice is already in the session state when
    // it opens.
    if (tab)
        PdfNavigationSessionState::of(document->type).rememberTab(*tab);
    m_screen->showPdfNavigationPopover(document->type, document->holder);
}

void ShellController::openWebViewNavigation()
{
    if (!m_screen->hasWebViewNavigationButton())
        return;
    // The page shown at this moment.
    const WebViewDestinationNavigationState* web = activeWebViewNavigationState();
    if (!web || !web->navigation || !web->zoomTarget)
        return;
    m_screen->showWebViewNavigationPopover(web->navigation, web->zoomTarget);
}

void ShellController::toggleDarkMode()
{
    ThemeController& theme = m_screen->themeController();
    // Passes true when light is in force, so the switch goes by the brightness actually shown.
    detach(theme.setDarkMode(m_screen->brightnessInForce() == Brightness::light));
}

// --- host, start-up and quit ------------------------------------------------------------------

QCoro::Task<MethodResult> ShellController::handleAppMenuCall(MethodCall call)
{
    if (call.method == QLatin1String("showAbout")) {
        m_screen->showAboutDialog();
    } else if (call.method == QLatin1String("showSettings")) {
        m_screen->closeRoutesAboveFirst();
        navigateFromShortcut(settingsDestinationIndex);
    } else if (call.method == QLatin1String("showUserManual")) {
        m_screen->closeRoutesAboveFirst();
        // Reuses the action's own callback, so the menu item behaves like the shortcut; an absent
        // or empty callback is skipped.
        const AppActionCallbacks general = m_generalActions->actions();
        if (const auto it = general.find(AppAction::userManual); it != general.end() && it->second)
            it->second();
    }
    // Unknown methods also end here and are answered with success.
    return readyTask(MethodResult::success());
}

void ShellController::handleFirstFrame()
{
    if (m_startupNoticesDone)
        return;
    // Set before the work is queued, so later frames cannot start the notices twice.
    m_startupNoticesDone = true;
    QTimer::singleShot(0, this, [this] { detach(runStartupNotices()); });
}

QCoro::Task<> ShellController::runStartupNotices()
{
    const QPointer<ShellController> self(this);
    // The release check never opens over the shortcut notice.
    QCoro::Task<> notices = m_screen->showShortcutUpdateNotices();
    co_await std::move(notices);
    // The controller may have been destroyed during the wait, and m_screen is one of its members,
    // so it is not touched before this test.
    if (!self)
        co_return;
    QCoro::Task<> check = m_screen->checkForNewerRelease();
    co_await std::move(check);
}

std::function<QCoro::Task<>()> ShellController::deleteLogsArchiveStep() const
{
    if (m_options.deleteLogsArchive)
        return m_options.deleteLogsArchive;
    // A finished task stands in for a missing option, so callers can run the step without testing
    // it.
    return [] { return readyTask(); };
}

std::function<QCoro::Task<>()> ShellController::flushLogStep() const
{
    if (m_options.flushLog)
        return m_options.flushLog;
    return [] { return readyTask(); };
}

QCoro::Task<> ShellController::quitApplication()
{
    // The order is placement, archive, log and then the window, so that closing comes after the
    // saving. The steps hold guarded or copied values instead of this controller.
    std::vector<QuitStep> steps {
        [persistence = QPointer<ShellWindowPersistence>(m_windowPersistence)] {
            return persistence ? persistence->flushPendingSave() : readyTask();
        },
        deleteLogsArchiveStep(), flushLogStep()};
    if (std::shared_ptr<WindowControl> window = m_options.windowControl) {
        // The shared pointer keeps the window control alive until this last step has run.
        steps.push_back([window]() -> QCoro::Task<> {
            window->close();
            return readyTask();
        });
    }
    return runQuitSequence(std::move(steps));
}

} // namespace veloran
