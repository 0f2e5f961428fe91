#pragma once

#include "app/app_export.h"
#include "app/main/app_shell_pages.h"
#include "app/main/my_app.h"
#include "app/models/pdf_document_config.h"
#include "app/navigation/web_view_destination_navigation_state.h"
#include "app/shortcuts/app_action_handlers.h"
#include "engine/method_result.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

class QStackedWidget;

namespace veloran {

class ActiveRootDestinationScope;
class AppBar;
class AppBarButton;
class BinaryMessenger;
class DisplayList;
class KeyboardShortcutsController;
class NavigationHistoryController;
class PdfDownloadService;
class PdfToolbarHistoryTracker;
class PdfViewerControllerHolding;
class PluginRegistry;
class PreferencesStore;
class SideMenu;
class UpdateAvailableInsertOverlay;
class WebViewNavigationGenerationTracker;
class WindowControl;
class WindowStateService;

// What the shell is built from. Builders and services as the root application gives them;
// then the shell's outside effects, each empty member doing without it or taking the working
// default named beside it.
struct AppShellOptions
{
    DestinationPageBuilder pageBuilder; // empty: buildPageForDestination
    ResourcesHubPageBuilder resourcesHubPageBuilder; // empty: defaultResourcesHubPageBuilder
    PdfDownloadService* handbookPdfDownloadService = nullptr;
    PdfDownloadService* userManualPdfDownloadService = nullptr;

    // The application's end of the messenger: "veloran/app_menu" with the host.
    BinaryMessenger* messenger = nullptr;
    // The run's preferences store, window and displays: the window placement is saved while
    // all three are given. The window is also what the quit sequence closes.
    PreferencesStore* preferences = nullptr;
    std::shared_ptr<WindowControl> windowControl;
    std::shared_ptr<DisplayList> displays;
    // The documents' shared holders; empty: the process-wide ones.
    PdfViewerControllerHolding* handbookHolder = nullptr;
    PdfViewerControllerHolding* userManualHolder = nullptr;
    // Quit and window-close steps; empty: SupportEmailService::instance().deleteLogsArchive()
    // and AppLogService::instance().flushAndClose().
    std::function<QCoro::Task<>()> deleteLogsArchive;
    std::function<QCoro::Task<>()> flushLog;
    // Once after the first frame: shows the keyboard-shortcut change notices (if any) and
    // completes when they are closed; the release check waits for it. Empty:
    // showNewShortcutUpdateNotices.
    std::function<QCoro::Task<>(QWidget* context)> showShortcutUpdateNotices;
    // Covers the native web views while the side menu is open; answers the release, which
    // may be called any number of times. Empty: nothing to cover.
    std::function<std::function<void()>()> coverWebViews;
};

// The application's only top-level screen: the app bar, the side menu and the ten root pages,
// all built at once and kept alive with one shown. It owns the destination history and the
// documents' page histories, combines them with the shown web page's own history for Back
// and Forward, answers the general and document actions and the application menu, mirrors
// the Settings shortcut into that menu, shows the start-up notices and runs the quit sequence.
class VELORAN_APP_EXPORT AppShell : public QWidget
{
    Q_OBJECT

public:
    explicit AppShell(AppShellOptions options = {}, QWidget* parent = nullptr);
    ~AppShell() override;

    // A Resources hub with the arguments as given and the Open Logs Folder setting of
    // ResourcesMenuSettingsScope. Until the hub is built: a placeholder page per
    // sub-destination.
    static QWidget* defaultResourcesHubPageBuilder(
        QWidget* parent, const ResourcesHubPageArguments& arguments, QWidget* current);
    // Listed in the side menu: every visible destination, and the quit row on a desktop.
    static bool isDestinationVisible(int destinationIndex, bool desktopPlatform);
    static constexpr std::chrono::milliseconds pdfHistoryDebounce {250};

    // --- state ---------------------------------------------------------------------------
    NavigationHistoryController& history() const { return *controller_; }
    int currentLocation() const;
    int rootIndex() const;
    int activeResourcesSubDestinationIndex() const { return activeResourcesSubDestinationIndex_; }
    // The sub-destination the current location names, else the remembered one.
    int effectiveActiveResourcesSubDestinationIndex() const;
    std::optional<int> effectiveActiveWebViewDestinationIndex() const;
    std::optional<PdfDocumentType> activePdfDocumentType() const;
    // True when no document is shown.
    bool isActivePdfDocumentAvailable() const;
    bool isActivePdfNavigationInFlight() const;
    bool effectiveCanGoBack();
    bool effectiveCanGoForward();
    QString title() const;
    bool isDrawerOpen() const { return isDrawerOpen_; }
    const std::map<int, WebViewDestinationNavigationState>& webViewNavigationStates() const
    {
        return webViewNavigationStates_;
    }
    const WebViewNavigationGenerationTracker& webViewGenerationTracker() const
    {
        return *webViewGenerationTracker_;
    }
    PdfToolbarHistoryTracker& pdfHistory(PdfDocumentType type) const;

    AppBar* appBar() const { return appBar_; }
    SideMenu* sideMenu() const { return sideMenu_; }
    QStackedWidget* pageStack() const { return pages_; }
    QWidget* page(int destinationIndex) const;
    AppActionHandlers* actionHandlers() const { return actionHandlers_; }

    // --- operations ----------------------------------------------------------------------
    void openDrawer();
    void closeDrawer();
    // A side-menu choice: Resources opens the remembered sub-destination.
    void selectDrawerDestination(int destinationIndex);
    void navigateFromShortcut(int location);
    // Back as the app bar runs it; answers whether something moved back.
    QCoro::Task<bool> handleInAppBack();
    QCoro::Task<> handleForward();
    // The platform's own back request (the mouse's back button): the first screen never
    // closes, so it becomes the in-app Back.
    void handleSystemBack();
    // Saves the window placement, deletes this run's support archive, waits for the log and
    // closes the window. A failing step is printed ("Quit flow error: …") and the others
    // still run.
    QCoro::Task<> quitApplication();

    // Reports from the Resources hub and the pages in it.
    void handleWebViewNavigationStateChanged(const WebViewDestinationNavigationState& state);
    void handleReturnToWebViewDestination(int location);
    void handleResourcesSubDestinationChanged(int subDestinationIndex);

    // A call of the host's application menu on "veloran/app_menu".
    QCoro::Task<MethodResult> handleAppMenuCall(MethodCall call);

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    struct ActiveDocument
    {
        PdfDocumentType type;
        PdfViewerControllerHolding* holder;
        PdfToolbarHistoryTracker* history;
        PdfDownloadService* service;
    };

    // Set-up and rebuilding (app_shell.cpp).
    void buildScreen();
    void buildPages();
    void refresh();
    void handleDownloadServiceChanged(const PdfDownloadService* service);
    void refreshResourcesHub();
    void refreshAppBar();
    void applyStateSafely(std::function<void()> change);
    void syncRememberedResourcesSubDestinationFromHistory();
    void syncEffectiveActiveWebViewDestination();
    void handleDrawerChanged(bool open);
    void handlePdfHistoryChanged();
    void handlePdfNavigationInFlightChanged();
    std::optional<ActiveDocument> activeDocument() const;
    const WebViewDestinationNavigationState* activeWebViewNavigationState() const;
    ResourcesHubPageArguments resourcesHubArguments();
    DestinationPageArguments pageArguments();
    struct BackForwardSources
    {
        PdfToolbarHistoryTracker* pageHistory = nullptr;
        const WebViewDestinationNavigationState* webState = nullptr;
        bool navigationInFlight = false;
    };
    BackForwardSources backForwardSources() const;

    // Host, window and start-up (app_shell_platform.cpp).
    void installAppMenuHandler();
    void removeAppMenuHandler();
    void lookUpShortcutsController();
    void syncSettingsMenuShortcut();
    void initializeDesktopWindowPersistence();
    void disposeDesktopWindowPersistence();
    void handleWindowClosed();
    void runStartupNoticesAfterFirstFrame();
    std::function<QCoro::Task<>()> deleteLogsArchiveStep() const;
    std::function<QCoro::Task<>()> flushLogStep() const;

    // Action maps (shell_action_handlers.cpp).
    AppActionCallbacks generalActions();
    AppActionCallbacks pdfActions();
    AppActionCallbacks allActions();
    void toggleDarkMode();
    void navigateToResourcesSubDestination(int subDestinationIndex);

    AppShellOptions options_;
    std::unique_ptr<NavigationHistoryController> controller_;
    std::map<int, WebViewDestinationNavigationState> webViewNavigationStates_;
    PdfViewerControllerHolding* handbookHolder_;
    PdfViewerControllerHolding* userManualHolder_;
    std::unique_ptr<PdfToolbarHistoryTracker> handbookPdfHistory_;
    std::unique_ptr<PdfToolbarHistoryTracker> userManualPdfHistory_;
    int activeResourcesSubDestinationIndex_;
    std::unique_ptr<WebViewNavigationGenerationTracker> webViewGenerationTracker_;
    std::unique_ptr<WindowStateService> windowStateService_;
    bool isDrawerOpen_ = false;
    std::function<void()> releaseDrawerWebViewCover_;
    QPointer<KeyboardShortcutsController> shortcutsController_;
    QMetaObject::Connection shortcutsConnection_;
    std::optional<QString> lastSettingsMenuShortcutArguments_;
    QPointer<BinaryMessenger> messenger_;
    bool appMenuHandlerInstalled_ = false;
    std::vector<QMetaObject::Connection> listenerConnections_;
    // Whether each document was there when the actions were last built.
    std::map<const PdfDownloadService*, bool> documentAvailability_;
    std::vector<QMetaObject::Connection> windowConnections_;
    int building_ = 0;
    bool startupNoticesDone_ = false;

    UpdateAvailableInsertOverlay* appBarOverlay_ = nullptr;
    AppBar* appBar_ = nullptr;
    QWidget* aboutButton_ = nullptr;
    QWidget* resetAllSettingsButton_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QWidget* resourcesHub_ = nullptr;
    ActiveRootDestinationScope* activeRootScope_ = nullptr;
    SideMenu* sideMenu_ = nullptr;
    AppActionHandlers* actionHandlers_ = nullptr;
};

// The root application's shell builder for a run: the shell over the registry's window,
// displays and the application's messenger end, with the root application's services and
// preferences.
VELORAN_APP_EXPORT MyApp::ShellBuilder makeAppShellBuilder(
    const PluginRegistry& registry, BinaryMessenger* messenger);

} // namespace veloran
