#pragma once

#include "app/app_export.h"
#include "app/resources_hub/widgets/resources_hub_content_panel.h"
#include "app/web_pages/web_view_destination_navigation_state.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <qcoro/qcorotask.h>

class QStackedWidget;

namespace veloran {

class ActiveRootDestinationScope;
class AppActionHandlers;
class PdfDownloadService;
class ResourcesHubRail;
class WebViewCover;

// What the shell hands the hub on every rebuild, and the hub's replaceable parts.
struct ResourcesHubPageConfig
{
    std::optional<int> initialSubDestinationIndex; // none: the run-wide remembered one
    std::optional<int> selectedSubDestinationIndex; // the shell's wish (after Back, a shortcut)
    std::optional<int> activeWebViewDestinationIndex;
    std::map<int, int> webViewPageGenerations; // web location → generation
    // The documents' services, and their viewers (taken when the hub is built; null: the
    // document is not opened).
    PdfDocumentBundles documents;
    bool showOpenLogsFolder = false;
    // Whether the web pages offer "Go Back" (someone follows returnToWebViewDestinationRequested).
    bool offersReturnToWebViewDestination = false;

    ResourcesWebViewWidgetBuilder webViewWidgetBuilder;
    ResourcesPdfPageBuilder pdfPageBuilder;
    ResourcesSupportPageBuilder supportPageBuilder;
    // Covers the web views while the rail's More menu is open (null: nothing covers them).
    WebViewCover* webViewCover = nullptr;
    // Opens the log folder; answers whether it did. Empty: there is none to open.
    std::function<QCoro::Task<bool>()> openLogsFolder;
};

// The Resources root: a rail of the ten sub-destinations, a one-pixel divider and the panel of
// the selected one. All ten panels are built at once and kept alive in one stack, so the web
// pages load and cached documents open at start-up. The selection and the rail's extension are
// remembered for the run. A document panel is active only while the hub is the root shown and
// the document is selected; Support is active whenever it is selected.
//
// The hub tells what happens in it through its signals; whoever builds it reads its first
// selection (effectiveSubDestinationIndex) once it is built.
class VELORAN_APP_EXPORT ResourcesHubPage : public QWidget
{
    Q_OBJECT
public:
    ResourcesHubPage(ResourcesHubPageConfig config, QWidget* parent);
    ~ResourcesHubPage() override;

    // Builds the hub, or reconfigures `current` when it is one; answers the hub.
    static QWidget* build(QWidget* parent, ResourcesHubPageConfig config, QWidget* current);

    // A rebuild from the shell: new services, the shell's selection (8 and the current one are
    // ignored; taken without reporting back), web activity and generations, the setting.
    void reconfigure(ResourcesHubPageConfig config);

    int selectedSubDestinationIndex() const { return m_selected; }
    int effectiveSubDestinationIndex() const;
    bool isSecondaryMenuExpanded() const { return m_expanded; }
    bool isActiveRoot() const;
    ResourcesHubRail* rail() const { return m_rail; }
    QStackedWidget* panels() const { return m_panels; }
    ResourcesHubContentPanel* panel(int subDestinationIndex) const;

    // Chooses an entry as the rail does: 8 opens the log folder, others select.
    void selectSubDestination(int index);
    void toggleSecondaryMenuExpanded();
    // Gives the focus to the rail's Support entry when it can take it; answers whether it did.
    bool focusSupportSecondaryMenuButton();

signals:
    // A selection made in the hub (never 8, which opens the log folder instead).
    void subDestinationChanged(int subDestinationIndex);
    // A web page of the hub reports where it stands.
    void webViewNavigationStateChanged(const veloran::WebViewDestinationNavigationState& state);
    // A web page's "Go Back": the user wants that page's location shown again.
    void returnToWebViewDestinationRequested(int location);

private:
    void openLogsFolder();
    void followServices();
    void refresh();
    ResourcesWebViewPanelArguments webArguments(
        const ResourcesSubDestination& entry, const ResourcesWebViewContent& web);

    ResourcesHubPageConfig m_config;
    int m_selected = 0;
    bool m_expanded = false;
    QPointer<ActiveRootDestinationScope> m_activeRoot;
    QList<QMetaObject::Connection> m_serviceConnections;
    ResourcesHubRail* m_rail = nullptr;
    QStackedWidget* m_panels = nullptr;
    QList<ResourcesHubContentPanel*> m_panelList;
    AppActionHandlers* m_menuActions = nullptr;
    AppActionHandlers* m_logsActions = nullptr;
    bool m_refreshing = false;
};

} // namespace veloran
