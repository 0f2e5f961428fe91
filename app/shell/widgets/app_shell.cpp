/*
 * Builds the application's main widget and keeps it in step with the ShellController it owns.
 * Clicks, menu choices and reports from the Resources hub go to the controller; its signals come
 * back to refresh and refreshActions, which read its state afresh and write it into the widgets.
 * In the other direction the controller reaches this widget as its ShellScreen, through the
 * overrides for dialogs, popovers, theme and notices. The controller has to exist before the
 * screen is built and to outlast the pages when it is torn down.
 */
#include "app/shell/widgets/app_shell.h"

#include "app/about/widgets/about_app_button.h"
#include "app/about/widgets/about_app_dialog.h"
#include "app/magnifier/magnifying_glass_cursor.h"
#include "app/magnifier/widgets/magnifying_glass_backdrop.h"
#include "app/magnifier/widgets/magnifying_glass_overlay.h"
#include "app/magnifier/widgets/magnifying_glass_scope.h"
#include "app/magnifier/widgets/pdf_magnifier_content.h"
#include "app/magnifier/widgets/web_view_magnifier_content.h"
#include "app/reader/handbook_pdf_viewer_params.h"
#include "app/reader/pdf_toolbar_history_tracker.h"
#include "app/release_check/widgets/update_available_insert_overlay.h"
#include "app/release_check/widgets/update_notice_scope.h"
#include "app/resources_hub/resources_hub_session_state.h"
#include "app/resources_hub/widgets/resources_hub_page.h"
#include "app/resources_hub/widgets/resources_menu_settings_scope.h"
#include "app/settings/widgets/reset_all_settings_button.h"
#include "app/shell/destinations.h"
#include "app/shell/navigation_history_controller.h"
#include "app/shell/web_view_navigation_generation_tracker.h"
#include "app/shell/widgets/pdf_navigation_popover_launch.h"
#include "app/shell/widgets/side_menu.h"
#include "app/shell/widgets/web_view_navigation_popover_launch.h"
#include "app/shortcuts/keyboard_shortcuts_controller.h"
#include "app/shortcuts/widgets/shortcut_change_notice_dialog.h"
#include "app/web_pages/platform_web_view_snapshotter.h"
#include "app/web_pages/web_view_cover.h"
#include "app/widgets/active_root_destination_scope.h"
#include "app/widgets/app_bar.h"
#include "app/widgets/app_bar_button.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/keyboard_shortcuts_scope.h"
#include "app/widgets/navigator.h"
#include "app/widgets/snack_message_host.h"
#include "app/widgets/theme_controller_scope.h"
#include "engine/async.h"
#include "engine/binary_messenger.h"

#include <QEvent>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWebEnginePage>

namespace veloran {

// An empty page builder, hub builder or notice function is replaced by the standard one here, so
// the later code can call the builders without testing them.
AppShell::AppShell(AppShellOptions options, QWidget* parent)
    : QWidget(parent)
    , m_pageBuilder(options.pageBuilder ? std::move(options.pageBuilder) : buildPageForDestination)
    , m_resourcesHubPageBuilder(options.resourcesHubPageBuilder
              ? std::move(options.resourcesHubPageBuilder)
              : ResourcesHubPageBuilder(&ResourcesHubPage::build))
    , m_showShortcutUpdateNotices(options.showShortcutUpdateNotices
              ? std::move(options.showShortcutUpdateNotices)
              : showNewShortcutUpdateNotices)
    , m_magnifyingGlassCursor(std::move(options.magnifyingGlassCursor))
    , m_webViewSnapshotter(std::move(options.webViewSnapshotter))
    , m_aboutServices(std::move(options.about))
    , m_openLogsFolder(std::move(options.openLogsFolder))
    , m_webViewCover(options.webViewCover)
    , m_supportServices(options.support)
    , m_webPageOptions(options.webPages)
    , m_pdfPageOptions(options.pdfPages)
{
    setObjectName(QStringLiteral("appShell"));
    ShellScreen* screen = this;
    // The initialisers have already taken what the widget keeps for itself, so the controller's
    // part of the options can now be moved on. This comes before buildScreen, which reads the
    // controller's state and connects to it.
    m_controller = std::make_unique<ShellController>(
        static_cast<ShellControllerOptions>(std::move(options)), screen);
    buildScreen();
    lookUpShortcutsController();

    // Connected only after the build: signals sent while the pages are being made do not trigger a
    // refresh of a half-built screen, and buildScreen ends with a refresh of its own.
    connect(m_controller.get(), &ShellController::changed, this, &AppShell::refresh);
    connect(m_controller.get(), &ShellController::actionsChanged, this, &AppShell::refreshActions);
    if (auto* settings
        = WidgetScope<ResourcesMenuSettingsScope, ResourcesMenuSettingsController>::find(this)) {
        // The settings feed resourcesHubConfig, so a change needs the hub alone to be refreshed,
        // not the whole screen.
        connect(settings, &ResourcesMenuSettingsController::changed, this,
            &AppShell::refreshResourcesHub);
    }
}

// Left to QWidget, the children would be deleted only after the members, m_controller included,
// had gone. The parts that depend on the controller are therefore deleted by hand first.
AppShell::~AppShell()
{
    // The handler uses m_appBar, so it is cut before anything is taken down.
    disconnect(m_shortcutsConnection);
    delete m_magnifyingGlass;
    delete m_actionHandlers;
    m_actionHandlers = nullptr;
    // The pages go while the controller is still whole: they may report to it as they go.
    {
        ShellController::BuildScope building(*m_controller);
        delete m_sideMenu;
        m_sideMenu = nullptr;
        delete m_pages;
        m_pages = nullptr;
        m_resourcesHub = nullptr;
    }
    m_controller.reset();
}

// --- building ---------------------------------------------------------------------------------

void AppShell::buildScreen()
{
    ShellController::BuildScope building(*m_controller);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_appBar = new AppBar;
    m_appBarOverlay = new UpdateAvailableInsertOverlay(m_appBar, 0, this);
    column->addWidget(m_appBarOverlay);
    m_aboutButton = new AboutAppButton(m_aboutServices);
    m_aboutButton->setProperty("iconButton", true);
    m_aboutButton->setFixedSize(AppBarButton::buttonSize, AppBarButton::buttonSize);
    m_appBar->addContextAction(m_aboutButton);
    m_resetAllSettingsButton = new ResetAllSettingsButton;
    m_resetAllSettingsButton->setProperty("iconButton", true);
    m_resetAllSettingsButton->setFixedSize(AppBarButton::buttonSize, AppBarButton::buttonSize);
    m_appBar->addContextAction(m_resetAllSettingsButton);
    ShellController* controller = m_controller.get();
    // The PDF action is only the starting value; refreshAppBar switches it to the web action when
    // no document is active.
    m_magnifyingGlassButton = new AppBarButton(
        IconGlyph {0xE402}, QStringLiteral("Magnifying Glass"), AppAction::pdfMagnifyingGlass);
    m_magnifyingGlassButton->setObjectName(QStringLiteral("magnifyingGlassButton"));
    m_appBar->addContextAction(m_magnifyingGlassButton);
    // The controller is the connection's context object as well as the captured pointer, so the
    // connection ends with it and a click cannot reach a destroyed controller. The other app bar
    // buttons that call the controller follow the same pattern.
    connect(m_magnifyingGlassButton, &QAbstractButton::clicked, controller,
        [controller] { controller->toggleMagnifyingGlass(); });
    m_pdfNavigationButton = new AppBarButton(
        IconGlyph {0xEB91}, QStringLiteral("PDF Navigation"), AppAction::pdfNavigation);
    m_pdfNavigationButton->setObjectName(QStringLiteral("pdfNavigationButton"));
    m_appBar->addContextAction(m_pdfNavigationButton);
    connect(m_pdfNavigationButton, &QAbstractButton::clicked, controller,
        [controller] { controller->openPdfNavigation(); });
    m_webViewNavigationButton = new AppBarButton(
        IconGlyph {0xEB91}, QStringLiteral("Web View Navigation"), AppAction::webViewNavigation);
    m_webViewNavigationButton->setObjectName(QStringLiteral("webViewNavigationButton"));
    m_appBar->addContextAction(m_webViewNavigationButton);
    connect(m_webViewNavigationButton, &QAbstractButton::clicked, controller,
        [controller] { controller->openWebViewNavigation(); });
    connect(m_appBar->menuButton(), &QAbstractButton::clicked, this, &AppShell::openDrawer);
    connect(m_appBar->backButton(), &QAbstractButton::clicked, controller,
        [controller] { detach(controller->handleInAppBack()); });
    connect(m_appBar->forwardButton(), &QAbstractButton::clicked, controller,
        [controller] { detach(controller->handleForward()); });

    // The Resources hub binds its content panel to this key: the magnifiable area.
    m_magnifierAreaKey = new MagnifyingGlassAreaKey(this);
    // Attached before buildPages, so that the hub can find the key while it is being built.
    MagnifyingGlassScope::attach(this, m_magnifierAreaKey);

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("rootPages"));
    // The scope is in place and holds the current root index before any page is added, so a page
    // can look it up during its own construction.
    m_activeRootScope = new ActiveRootDestinationScope(controller->rootIndex(), this);
    ActiveRootDestinationScope::attach(m_pages, m_activeRootScope);
    column->addWidget(m_pages, 1);

    // Starts without actions; the refresh at the end of the build fills them in.
    m_actionHandlers = new AppActionHandlers(this, {}, true, false);
    // The screen frame shows the snack messages of every page in it (a group reset's Undo).
    m_snackMessages = new SnackMessageHost(this);
    m_sideMenu = new SideMenu(this);
    connect(m_sideMenu, &SideMenu::openChanged, controller, &ShellController::handleDrawerChanged);
    connect(m_sideMenu, &SideMenu::destinationSelected, controller,
        &ShellController::selectDrawerDestination);
    connect(m_sideMenu, &SideMenu::quitRequested, this, [this] {
        closeDrawer();
        detach(m_controller->quitApplication());
    });

    // The order matters: refresh selects a page in the stack and hands the hub a new
    // configuration, so the pages must be there first.
    buildPages();
    refresh();
}

void AppShell::buildPages()
{
    const DestinationPageArguments arguments = pageArguments();
    // The loop index is both the destination index and the position in the stack. page(),
    // setCurrentIndex(root) and the hub's replacement all rely on the two being equal, so every
    // destination must add exactly one widget, in order.
    for (int i = 0; i < rootDestinationCount; ++i) {
        if (i == resourcesDestinationIndex) {
            // The null third argument says that there is no hub yet; refreshResourcesHub passes
            // the present one instead.
            m_resourcesHub = m_resourcesHubPageBuilder(m_pages, resourcesHubConfig(), nullptr);
            m_pages->addWidget(m_resourcesHub);
            followResourcesHub(m_resourcesHub);
        } else {
            m_pages->addWidget(m_pageBuilder(i, arguments, m_pages));
        }
    }
}

QWidget* AppShell::page(int destinationIndex) const
{
    // Null for an index outside the stack, and also once the destructor has cleared the stack.
    return m_pages ? m_pages->widget(destinationIndex) : nullptr;
}

DestinationPageArguments AppShell::pageArguments()
{
    // These values are handed over once, when the pages are built. Later changes of the active
    // root reach the pages through m_activeRootScope.
    DestinationPageArguments arguments;
    arguments.activeDestinationIndex = m_controller->rootIndex();
    arguments.webViewPageGenerations = m_controller->webViewGenerationTracker().generations();
    return arguments;
}

void AppShell::followResourcesHub(QWidget* built)
{
    // A replaced builder may return some other widget; it is shown like a hub, but nothing is
    // connected to it.
    auto* hub = qobject_cast<ResourcesHubPage*>(built);
    if (!hub)
        return;
    ShellController* controller = m_controller.get();
    connect(hub, &ResourcesHubPage::subDestinationChanged, controller,
        &ShellController::handleResourcesSubDestinationChanged);
    connect(hub, &ResourcesHubPage::webViewNavigationStateChanged, controller,
        &ShellController::handleWebViewNavigationStateChanged);
    connect(hub, &ResourcesHubPage::returnToWebViewDestinationRequested, controller,
        &ShellController::handleReturnToWebViewDestination);
    // A new hub may start elsewhere than the shell remembers (its own remembered selection):
    // its first selection counts as one made in it.
    controller->handleResourcesSubDestinationChanged(hub->effectiveSubDestinationIndex());
}

ResourcesHubPageConfig AppShell::resourcesHubConfig()
{
    const int remembered = m_controller->activeResourcesSubDestinationIndex();
    ResourcesHubPageConfig config;
    config.initialSubDestinationIndex = remembered;
    // The history's current location decides when it maps to a sub-destination. Otherwise the
    // remembered one stands: with 2 remembered and a location outside the hub, 2 stays selected.
    config.selectedSubDestinationIndex
        = resourcesSubDestinationIndexForNavigationLocation(m_controller->currentLocation())
              .value_or(remembered);
    config.activeWebViewDestinationIndex = m_controller->effectiveActiveWebViewDestinationIndex();
    config.webViewPageGenerations = m_controller->webViewGenerationTracker().generations();
    config.documents = m_controller->options().documents;
    config.showOpenLogsFolder = ResourcesMenuSettingsScope::of(this).showOpenLogsFolder();
    config.openLogsFolder = m_openLogsFolder;
    // The shell follows the signal of every hub it is answered.
    config.offersReturnToWebViewDestination = true;
    config.webViewCover = m_webViewCover;
    config.supportPageBuilder = SupportPage::builder(m_supportServices);
    config.webViewWidgetBuilder = EmbeddedWebViewPage::builder(m_webPageOptions);
    config.pdfPageBuilder = EmbeddedPdfViewPage::builder(m_pdfPageOptions);
    return config;
}

// --- rendering the controller's state ---------------------------------------------------------

void AppShell::refresh()
{
    if (!m_pages)
        return;
    ShellController::BuildScope building(*m_controller);
    // Actions, bar, hub and magnifier are all read again from the controller, so no caller has to
    // say what changed.
    m_actionHandlers->setActions(m_controller->actions());
    refreshAppBar();
    const int root = m_controller->rootIndex();
    m_activeRootScope->setActiveDestinationIndex(root);
    refreshResourcesHub();
    // The hub is refreshed before its page is selected, so switching to it shows the new
    // configuration at once.
    m_pages->setCurrentIndex(root);
    refreshMagnifyingGlass();
}

void AppShell::refreshActions()
{
    if (!m_pages)
        return;
    ShellController::BuildScope building(*m_controller);
    // The lighter variant of refresh: the selected page, the root scope and the hub's
    // configuration are left alone.
    m_actionHandlers->setActions(m_controller->actions());
    refreshAppBar();
    refreshMagnifyingGlass();
}

MagnifyingGlassOverlay* AppShell::magnifyingGlass() const
{
    return m_magnifyingGlass;
}

void AppShell::refreshMagnifyingGlass()
{
    // An open side menu takes the magnifier away without switching it off in the controller, so
    // the next refresh after the menu closes brings it back.
    const bool on = m_controller->isMagnifyingGlassOn() && !m_controller->isDrawerOpen();
    const std::optional<int> tipKey = m_controller->magnifyingGlassSubDestinationIndex();
    // The overlay receives its tip key only when it is constructed, so a different key needs a new
    // overlay, while a mere change of content is handled further down without one.
    if (m_magnifyingGlass && (!on || m_magnifyingGlass->tipKey() != tipKey)) {
        delete m_magnifyingGlass;
        m_magnifierContentFor = nullptr;
    }
    if (!on)
        return;
    // A web page's lens while a web page is shown, the document's lens while a document is;
    // otherwise the plain magnifier.
    PdfViewerControllerHolding* holder = m_controller->activePdfHolder();
    // An active document takes precedence: the web page is considered only when there is no
    // document type. The cast gives null for a controller that is not a QWebEnginePage, and the
    // choice then falls to the holder or the plain magnifier.
    const WebViewDestinationNavigationState* web = m_controller->activeWebViewNavigationState();
    QWebEnginePage* page = web && !m_controller->activePdfDocumentType()
        ? qobject_cast<QWebEnginePage*>(web->controller)
        : nullptr;
    // The address of the page or holder identifies what the lens shows and is only compared, never
    // dereferenced. It is null for the plain magnifier.
    const void* contentFor = page ? static_cast<const void*>(page) : holder;
    MagnifyingGlassContentBuilder content = magnifyingGlassBackdrop;
    if (page) {
        // The overlay keeps this builder and may call it later, so the page is held weakly; one
        // destroyed in the meantime is passed on as null.
        content = [page = QPointer<QWebEnginePage>(page), snapshotter = m_webViewSnapshotter](
                      QWidget* parent, const MagnifyingGlassContentParameters& parameters) {
            return webViewMagnifierContent(page, snapshotter, parent, parameters);
        };
    } else if (holder) {
        content = [holder](QWidget* parent, const MagnifyingGlassContentParameters& parameters) {
            return pdfMagnifierContent(holder, parent, parameters);
        };
    }
    if (!m_magnifyingGlass) {
        m_magnifyingGlass = new MagnifyingGlassOverlay(
            this, tipKey, m_magnifierAreaKey, content, m_magnifyingGlassCursor);
        connect(m_magnifyingGlass, &MagnifyingGlassOverlay::closeRequested, m_controller.get(),
            &ShellController::toggleMagnifyingGlass);
        m_magnifierContentFor = contentFor;
    } else if (m_magnifierContentFor != contentFor) {
        // Moving from one document or page to another under the same tip key swaps the content and
        // keeps the overlay. When the source is unchanged nothing is rebuilt, so frequent
        // refreshes leave the lens alone.
        m_magnifyingGlass->setContentBuilder(content);
        m_magnifierContentFor = contentFor;
    }
}

void AppShell::refreshResourcesHub()
{
    if (!m_pages || !m_resourcesHub)
        return;
    ShellController::BuildScope building(*m_controller);
    // The builder is given the present hub and may return that same widget, in which case the
    // stack stays as it is. A null result also keeps the present hub.
    QWidget* hub = m_resourcesHubPageBuilder(m_pages, resourcesHubConfig(), m_resourcesHub);
    if (hub && hub != m_resourcesHub) {
        const int current = m_pages->currentIndex();
        // Inserting first pushes the old hub one place up, and removing it then brings the later
        // pages back to their own indexes. With the hub at 3, the old one moves to 4 and the page
        // from 4 to 5, then back to 4.
        m_pages->insertWidget(resourcesDestinationIndex, hub);
        m_pages->removeWidget(m_resourcesHub);
        // Deletion waits for the event loop, so a call still running inside the old hub can
        // finish.
        m_resourcesHub->deleteLater();
        m_resourcesHub = hub;
        // Removing the old hub while it is shown makes the stack choose another page, so the
        // earlier index is set again.
        m_pages->setCurrentIndex(current);
        // The new hub has no connections yet. m_resourcesHub already points to it, so anything its
        // first report sets off works on the new hub.
        followResourcesHub(hub);
    }
}

void AppShell::refreshAppBar()
{
    const int root = m_controller->rootIndex();
    m_appBar->setTitle(m_controller->title());
    m_aboutButton->setVisible(root == homeDestinationIndex);
    m_resetAllSettingsButton->setVisible(root == settingsDestinationIndex);
    m_magnifyingGlassButton->setVisible(m_controller->canMagnify());
    // The button serves both kinds of content, so its action follows whether a document is active.
    m_magnifyingGlassButton->setAction(m_controller->activePdfDocumentType()
            ? AppAction::pdfMagnifyingGlass
            : AppAction::webMagnifyingGlass);
    m_magnifyingGlassButton->setFilled(m_controller->isMagnifyingGlassOn());
    // A document that is selected but not yet available has no button, and hasPdfNavigationButton
    // then answers false.
    m_pdfNavigationButton->setVisible(
        m_controller->activePdfDocumentType() && m_controller->isActivePdfDocumentAvailable());
    m_webViewNavigationButton->setVisible(m_controller->hasActiveWebViewNavigation());
    m_appBar->backButton()->setEnabled(m_controller->effectiveCanGoBack());
    m_appBar->forwardButton()->setEnabled(m_controller->effectiveCanGoForward());
}

// --- the user and the tree --------------------------------------------------------------------

void AppShell::openDrawer()
{
    m_sideMenu->open(m_controller->rootIndex(),
        ShellController::isDestinationVisible(quitDestinationIndex, true));
}

void AppShell::closeDrawer()
{
    // The controller holds this screen before the side menu has been created, and the destructor
    // clears the pointer, so the menu may be missing here.
    if (m_sideMenu && m_sideMenu->isOpen())
        m_sideMenu->close();
}

void AppShell::mousePressEvent(QMouseEvent* event)
{
    // The mouse's Back button counts as system back. Accepting the event keeps it from travelling
    // on to a parent widget.
    if (event->button() == Qt::BackButton) {
        m_controller->handleSystemBack();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

bool AppShell::event(QEvent* event)
{
    // The shortcuts scope is looked up from this widget's place in the tree, so a new parent can
    // mean a different controller or none.
    if (event->type() == QEvent::ParentChange)
        lookUpShortcutsController();
    // Sent for every Show event, not only the first, so the controller's handler is called again
    // when the shell is hidden and shown.
    if (event->type() == QEvent::Show)
        m_controller->handleFirstFrame();
    return QWidget::event(event);
}

void AppShell::lookUpShortcutsController()
{
    KeyboardShortcutsController* shortcuts = KeyboardShortcutsScope::maybeOf(this);
    // With the same controller as before the connection is kept; connecting again would refresh
    // the hints twice for each change.
    if (shortcuts == m_shortcutsController)
        return;
    disconnect(m_shortcutsConnection);
    m_shortcutsController = shortcuts;
    m_controller->setShortcutsController(shortcuts);
    if (shortcuts) {
        m_shortcutsConnection = connect(shortcuts, &KeyboardShortcutsController::changed, this,
            [this] { m_appBar->refreshHints(); });
    }
    // Also runs when there is no controller any more, so that the buttons do not keep hints from
    // the previous one.
    m_appBar->refreshHints();
}

// --- what the controller asks of the screen ---------------------------------------------------

void AppShell::showAboutDialog()
{
    detach(showAboutAppDialog(this, m_aboutServices));
}

void AppShell::closeRoutesAboveFirst()
{
    // Without a Navigator around the shell there are no routes to close.
    if (Navigator* navigator = Navigator::maybeOf(this))
        navigator->popUntilFirst();
}

ThemeController& AppShell::themeController()
{
    return ThemeControllerScope::of(this);
}

Brightness AppShell::brightnessInForce() const
{
    return appThemeOf(this).brightness();
}

QCoro::Task<> AppShell::showShortcutUpdateNotices()
{
    // Both branches return a task, so the controller can await the result whether or not there are
    // notices to show.
    return m_showShortcutUpdateNotices ? m_showShortcutUpdateNotices(this) : readyTask();
}

QCoro::Task<> AppShell::checkForNewerRelease()
{
    if (UpdateNoticeController* notices = UpdateNoticeScope::maybeOf(this))
        return notices->check();
    return readyTask();
}

bool AppShell::hasPdfNavigationButton() const
{
    // isHidden looks at the button's own flag, which refreshAppBar sets. isVisible would also be
    // false while the shell itself is off screen. The null test covers questions asked before the
    // bar is built.
    return m_pdfNavigationButton && !m_pdfNavigationButton->isHidden();
}

void AppShell::showPdfNavigationPopover(PdfDocumentType type, PdfViewerControllerHolding* holder)
{
    openPdfNavigationPopover(m_pdfNavigationButton, type, holder, m_pdfPageOptions.log);
}

bool AppShell::hasWebViewNavigationButton() const
{
    return m_webViewNavigationButton && !m_webViewNavigationButton->isHidden();
}

void AppShell::showWebViewNavigationPopover(
    WebViewNavigationController* navigation, WebViewZoomTarget* zoomTarget)
{
    // The button is the popover's anchor, so hasWebViewNavigationButton should be asked first.
    openWebViewNavigationPopover(m_webViewNavigationButton, navigation, zoomTarget);
}

} // namespace veloran
