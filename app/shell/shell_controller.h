#pragma once

#include "app/app_core_export.h"
#include "app/documents/pdf_document_config.h"
#include "app/reader/pdf_document_bundle.h"
#include "app/reader/pdf_navigation_tab_id.h"
#include "app/shortcuts/app_action_callbacks.h"
#include "app/web_pages/web_view_destination_navigation_state.h"
#include "engine/method_result.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace veloran {

class BinaryMessenger;
class DisplayList;
class KeyboardShortcutsController;
class NavigationHistoryController;
class PdfDownloadService;
class PdfToolbarHistoryTracker;
class PdfViewerControllerHolding;
class PreferencesStore;
class ShellAppMenu;
class ShellGeneralActionMap;
class ShellPdfActionMap;
class ShellScreen;
class ShellWebViewActionMap;
class ShellWindowPersistence;
class WebViewCover;
class WebViewNavigationGenerationTracker;
class WindowControl;

// The services and outside effects the shell works with. Each empty member does without it or
// takes the working default named beside it.
struct ShellControllerOptions
{
    // The documents' download services (null: none) and shared viewer holders (both
    // required); not owned.
    PdfDocumentBundles documents;

    // The application's end of the messenger: "veloran/app_menu" with the host.
    BinaryMessenger* messenger = nullptr;
    // The run's preferences store, window and displays: the window placement is saved while
    // all three are given. The window is also what the quit sequence closes.
    PreferencesStore* preferences = nullptr;
    std::shared_ptr<WindowControl> windowControl;
    std::shared_ptr<DisplayList> displays;
    // The run's web-view cover, held while the side menu is open; not owned. Null: the side
    // menu covers nothing.
    WebViewCover* webViewCover = nullptr;
    // Quit and window-close steps: delete the support archive, then flush and close the log.
    // Empty: that step is skipped.
    std::function<QCoro::Task<>()> deleteLogsArchive;
    std::function<QCoro::Task<>()> flushLog;
};

// The shell's state and rules, without widgets: the destination history and the documents'
// page histories, the remembered Resources page, the web pages' latest reports, Back and
// Forward over the three histories, the action maps (composed of ShellGeneralActionMap,
// ShellPdfActionMap and ShellWebViewActionMap), the application menu's calls, the side
// menu's web-view cover (the run's WebViewCover), the start-up notices and the quit
// sequence. The screen (ShellScreen) observes `changed()` and renders; what only a widget can do
// it asks of the screen.
//
// Reports that arrive while the screen is being built (the screen hands on a new Resources
// hub's first selection as it builds it) are applied after the current event, each checked
// again then (see BuildScope).
class VELORAN_APP_CORE_EXPORT ShellController : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds pdfHistoryDebounce {250};

    ShellController(ShellControllerOptions options, ShellScreen* screen, QObject* parent = nullptr);
    ~ShellController() override;

    // Held by the screen while it builds: changes reported meanwhile wait for the next turn.
    class BuildScope
    {
    public:
        explicit BuildScope(ShellController& controller);
        ~BuildScope();
        BuildScope(const BuildScope&) = delete;
        BuildScope& operator=(const BuildScope&) = delete;

    private:
        ShellController& m_controller;
    };

    // --- state ---------------------------------------------------------------------------
    const ShellControllerOptions& options() const { return m_options; }
    NavigationHistoryController& history() const { return *m_history; }
    int currentLocation() const;
    int rootIndex() const;
    int activeResourcesSubDestinationIndex() const { return m_activeResourcesSubDestinationIndex; }
    // The sub-destination the current location names, else the remembered one.
    int effectiveActiveResourcesSubDestinationIndex() const;
    std::optional<int> effectiveActiveWebViewDestinationIndex() const;
    std::optional<PdfDocumentType> activePdfDocumentType() const;
    // True when no document is shown.
    bool isActivePdfDocumentAvailable() const;
    bool effectiveCanGoBack() const;
    bool effectiveCanGoForward() const;
    QString title() const;
    bool isDrawerOpen() const { return m_isDrawerOpen; }
    const std::map<int, WebViewDestinationNavigationState>& webViewNavigationStates() const
    {
        return m_webViewNavigationStates;
    }
    const WebViewNavigationGenerationTracker& webViewGenerationTracker() const
    {
        return *m_webViewGenerationTracker;
    }
    PdfToolbarHistoryTracker& pdfHistory(PdfDocumentType type) const;
    // The union of the general map and, while a document is shown and available, its map, or
    // while a web page has reported its bridge, the page's map.
    AppActionCallbacks actions() const;
    // The magnifying glass can be on: a document is shown and available, or a web page that
    // has reported its navigation.
    bool canMagnify() const;
    // The glass is on for the Resources page shown. Leaving that page, or the page becoming
    // unable to magnify, turns it off for good (see releaseStaleMagnifyingGlass()).
    bool isMagnifyingGlassOn() const;
    // The Resources page the glass was switched on for (its tip key), or none.
    std::optional<int> magnifyingGlassSubDestinationIndex() const
    {
        return m_magnifyingGlassSubDestinationIndex;
    }
    // The holder of the document shown, or null.
    PdfViewerControllerHolding* activePdfHolder() const;
    // The shown web page's latest report, or null.
    const WebViewDestinationNavigationState* activeWebViewNavigationState() const;
    // The shown web page has reported its bridge: its navigation controller and zoom target.
    bool hasActiveWebViewNavigation() const;

    // Listed in the side menu: every visible destination, and the quit row on a desktop.
    static bool isDestinationVisible(int destinationIndex, bool desktopPlatform);

    // --- operations ----------------------------------------------------------------------
    // A side-menu choice: Resources opens the remembered sub-destination.
    void selectDrawerDestination(int destinationIndex);
    void navigateFromShortcut(int location);
    void navigateToResourcesSubDestination(int subDestinationIndex);
    // A page the shown document reached moments ago (a scroll still inside the history's
    // debounce) is recorded now: Back and Forward decide from the page being shown.
    void recordPendingPage();
    // Back as the app bar runs it; answers whether something moved back. Both record a
    // pending page first.
    QCoro::Task<bool> handleInAppBack();
    QCoro::Task<> handleForward();
    // The platform's own back request: the first screen never closes, so it is the in-app
    // Back.
    void handleSystemBack();
    // Saves the window placement, deletes this run's support archive, waits for the log and
    // closes the window. A failing step is printed ("Quit flow error: …") and the others
    // still run.
    QCoro::Task<> quitApplication();
    // Dark when the theme in force is light, light when it is dark.
    void toggleDarkMode();
    // Opens the shown document's navigation popover, first remembering `tab` as the one it
    // opens on; nothing without the PDF Navigation button.
    void openPdfNavigation(std::optional<PdfNavigationTabId> tab = std::nullopt);
    // Opens the shown web page's navigation popover; nothing without the Web View Navigation
    // button.
    void openWebViewNavigation();
    // The side menu opened or closed: the web views stay covered while it is open.
    void handleDrawerChanged(bool open);
    // On or off, only while the page shown can be magnified.
    void toggleMagnifyingGlass();
    // Turns the glass off for good when the page it was on for is no longer shown or can no
    // longer be magnified; answers whether it did. Run on every change of what is shown.
    bool releaseStaleMagnifyingGlass();
    // Once, after the first frame: the shortcut-change notices, then the release check.
    void handleFirstFrame();

    // Reports from the Resources hub and the pages in it.
    void handleWebViewNavigationStateChanged(const WebViewDestinationNavigationState& state);
    void handleReturnToWebViewDestination(int location);
    void handleResourcesSubDestinationChanged(int subDestinationIndex);

    // A call of the host's application menu on "veloran/app_menu".
    QCoro::Task<MethodResult> handleAppMenuCall(MethodCall call);
    // The keyboard-shortcuts controller above the screen; its Settings shortcut is mirrored.
    void setShortcutsController(KeyboardShortcutsController* controller);

signals:
    // Anything the screen shows has changed.
    void changed();
    // Only the action maps have changed (a document became available or went).
    void actionsChanged();

private:
    struct ActiveDocument
    {
        PdfDocumentType type;
        PdfViewerControllerHolding* holder;
        PdfToolbarHistoryTracker* history;
        PdfDownloadService* service;
    };
    struct BackForwardSources
    {
        PdfToolbarHistoryTracker* pageHistory = nullptr;
        const WebViewDestinationNavigationState* webState = nullptr;
        bool navigationInFlight = false;
    };

    void notifyChanged();
    void applyStateSafely(std::function<void()> change);
    void syncRememberedResourcesSubDestinationFromHistory();
    void syncEffectiveActiveWebViewDestination();
    void handlePdfHistoryChanged();
    void handleDownloadServiceChanged(const PdfDownloadService* service);
    void releaseDrawerWebViewCover();
    std::optional<ActiveDocument> activeDocument() const;
    BackForwardSources backForwardSources() const;
    QCoro::Task<> runStartupNotices();
    std::function<QCoro::Task<>()> deleteLogsArchiveStep() const;
    std::function<QCoro::Task<>()> flushLogStep() const;

    ShellControllerOptions m_options;
    ShellScreen* m_screen;
    std::unique_ptr<NavigationHistoryController> m_history;
    std::map<int, WebViewDestinationNavigationState> m_webViewNavigationStates;
    PerPdfDocument<std::unique_ptr<PdfToolbarHistoryTracker>> m_pdfHistories;
    int m_activeResourcesSubDestinationIndex;
    std::unique_ptr<WebViewNavigationGenerationTracker> m_webViewGenerationTracker;
    ShellWindowPersistence* m_windowPersistence = nullptr;
    ShellAppMenu* m_appMenu = nullptr;
    std::unique_ptr<ShellGeneralActionMap> m_generalActions;
    std::unique_ptr<ShellPdfActionMap> m_pdfActions;
    std::unique_ptr<ShellWebViewActionMap> m_webViewActions;
    bool m_isDrawerOpen = false;
    std::function<void()> m_releaseDrawerWebViewCover;
    QList<QMetaObject::Connection> m_listenerConnections;
    // Whether each document was there when the actions were last built.
    std::map<const PdfDownloadService*, bool> m_documentAvailability;
    int m_building = 0;
    bool m_startupNoticesDone = false;
    std::optional<int> m_magnifyingGlassSubDestinationIndex;
};

} // namespace veloran
