#pragma once

#include "app/about/widgets/about_app_dialog.h"
#include "app/app_export.h"
#include "app/documents/pdf_document_config.h"
#include "app/shell/shell_controller.h"
#include "app/shell/shell_screen.h"
#include "app/shell/widgets/app_shell_pages.h"
#include "app/shell/widgets/my_app.h"
#include "app/shortcuts/widgets/app_action_handlers.h"
#include "app/web_pages/web_view_destination_navigation_state.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QStackedWidget;

namespace veloran {

struct ResourcesHubPageConfig;

class ActiveRootDestinationScope;
class AppBar;
class AppBarButton;
class KeyboardShortcutsController;
class MagnifyingGlassAreaKey;
class MagnifyingGlassCursor;
class MagnifyingGlassOverlay;
class NavigationHistoryController;
class PdfToolbarHistoryTracker;
class PlatformWebViewSnapshotter;
class SideMenu;
class SnackMessageHost;
class UpdateAvailableInsertOverlay;
class WebViewNavigationGenerationTracker;

// What the shell is built from: the controller's services and outside effects, and the
// widgets' own builders.
struct AppShellOptions : ShellControllerOptions
{
    DestinationPageBuilder pageBuilder; // empty: buildPageForDestination
    ResourcesHubPageBuilder resourcesHubPageBuilder; // empty: ResourcesHubPage::build
    // Once after the first frame: shows the keyboard-shortcut change notices (if any) and
    // completes when they are closed; the release check waits for it. Empty:
    // showNewShortcutUpdateNotices.
    std::function<QCoro::Task<>(QWidget* context)> showShortcutUpdateNotices;
    // The host's ends of the magnifying glass: where the lens is, and pictures of a web page
    // under it. Null: the host is told nothing, and a web page's lens shows no picture.
    std::shared_ptr<MagnifyingGlassCursor> magnifyingGlassCursor;
    std::shared_ptr<PlatformWebViewSnapshotter> webViewSnapshotter;
    // What the About dialog shows and opens pages with.
    AboutAppDialogServices about;
    // What the hub's Support page prepares messages with.
    SupportPageServices support;
    // What the hub's web pages work with; empty members: the pages do without them.
    EmbeddedWebViewPageOptions webPages;
    // What the hub's document pages open links and log with; empty members: they do without.
    EmbeddedPdfViewPageOptions pdfPages;
    // The Resources hub's Open Logs Folder: opens the run's log folder, answers whether it did.
    std::function<QCoro::Task<bool>()> openLogsFolder;
};

// The application's only top-level screen: the app bar, the side menu and the ten root pages,
// all built at once and kept alive with one shown, and the snack messages of the pages in it.
// It renders what its ShellController decides (histories, Back and Forward, actions, the
// application menu, start-up notices and quit) and hands it what the user does.
class VELORAN_APP_EXPORT AppShell : public QWidget, private ShellScreen
{
    Q_OBJECT

public:
    explicit AppShell(AppShellOptions options = {}, QWidget* parent = nullptr);
    ~AppShell() override;

    // The shell's state and rules: histories, Back and Forward, the drawer, the documents'
    // page histories.
    ShellController& controller() const { return *m_controller; }

    // --- widgets -------------------------------------------------------------------------
    AppBar* appBar() const { return m_appBar; }
    SideMenu* sideMenu() const { return m_sideMenu; }
    QStackedWidget* pageStack() const { return m_pages; }
    QWidget* page(int destinationIndex) const;
    AppActionHandlers* actionHandlers() const { return m_actionHandlers; }
    AppBarButton* magnifyingGlassButton() const { return m_magnifyingGlassButton; }
    AppBarButton* pdfNavigationButton() const { return m_pdfNavigationButton; }
    AppBarButton* webViewNavigationButton() const { return m_webViewNavigationButton; }
    SnackMessageHost* snackMessages() const { return m_snackMessages; }
    // The magnifying glass over the window while it is on (and the side menu closed).
    MagnifyingGlassOverlay* magnifyingGlass() const;

    void openDrawer();
    void closeDrawer();

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // ShellScreen
    void closeSideMenu() override { closeDrawer(); }
    void showAboutDialog() override;
    void closeRoutesAboveFirst() override;
    ThemeController& themeController() override;
    Brightness brightnessInForce() const override;
    QCoro::Task<> showShortcutUpdateNotices() override;
    QCoro::Task<> checkForNewerRelease() override;
    bool hasPdfNavigationButton() const override;
    void showPdfNavigationPopover(
        PdfDocumentType type, PdfViewerControllerHolding* holder) override;
    bool hasWebViewNavigationButton() const override;
    void showWebViewNavigationPopover(
        WebViewNavigationController* navigation, WebViewZoomTarget* zoomTarget) override;

    void buildScreen();
    void buildPages();
    void refresh();
    void refreshActions();
    void refreshResourcesHub();
    void refreshAppBar();
    void refreshMagnifyingGlass();
    void lookUpShortcutsController();
    ResourcesHubPageConfig resourcesHubConfig();
    // Follows the reports of a hub the hub builder answered (not one it kept).
    void followResourcesHub(QWidget* built);
    DestinationPageArguments pageArguments();

    DestinationPageBuilder m_pageBuilder;
    ResourcesHubPageBuilder m_resourcesHubPageBuilder;
    std::function<QCoro::Task<>(QWidget* context)> m_showShortcutUpdateNotices;
    std::shared_ptr<MagnifyingGlassCursor> m_magnifyingGlassCursor;
    std::shared_ptr<PlatformWebViewSnapshotter> m_webViewSnapshotter;
    AboutAppDialogServices m_aboutServices;
    std::function<QCoro::Task<bool>()> m_openLogsFolder;
    WebViewCover* m_webViewCover = nullptr;
    SupportPageServices m_supportServices;
    EmbeddedWebViewPageOptions m_webPageOptions;
    EmbeddedPdfViewPageOptions m_pdfPageOptions;
    std::unique_ptr<ShellController> m_controller;
    QPointer<KeyboardShortcutsController> m_shortcutsController;
    QMetaObject::Connection m_shortcutsConnection;

    UpdateAvailableInsertOverlay* m_appBarOverlay = nullptr;
    AppBar* m_appBar = nullptr;
    QWidget* m_aboutButton = nullptr;
    QWidget* m_resetAllSettingsButton = nullptr;
    AppBarButton* m_magnifyingGlassButton = nullptr;
    AppBarButton* m_pdfNavigationButton = nullptr;
    AppBarButton* m_webViewNavigationButton = nullptr;
    QStackedWidget* m_pages = nullptr;
    QWidget* m_resourcesHub = nullptr;
    ActiveRootDestinationScope* m_activeRootScope = nullptr;
    SideMenu* m_sideMenu = nullptr;
    AppActionHandlers* m_actionHandlers = nullptr;
    SnackMessageHost* m_snackMessages = nullptr;
    MagnifyingGlassAreaKey* m_magnifierAreaKey = nullptr;
    QPointer<MagnifyingGlassOverlay> m_magnifyingGlass;
    // What the lens content was built for: the document holder, the web page, or none for the
    // backdrop.
    const void* m_magnifierContentFor = nullptr;
};

} // namespace veloran
