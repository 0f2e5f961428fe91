/*
 * Lays out the rail, a divider and a stack of panels, and keeps them in agreement with the
 * selection, the download services and the shell's configuration. Choices in the rail, service
 * signals, root changes and reconfigure() all end in refresh(), which pushes the whole state into
 * the panels, the stack, the rail and the menu action. The panels are created once, in the order
 * of resourcesSubDestinations(), and later code relies on a panel's position being its
 * sub-destination index. The log folder entry is the exception: it starts a coroutine and leaves
 * the selection as it was.
 */
#include "app/resources_hub/widgets/resources_hub_page.h"

#include "app/common/destination_indexes.h"
#include "app/documents/pdf_download_service.h"
#include "app/log/app_log_service.h"
#include "app/magnifier/widgets/magnifying_glass_scope.h"
#include "app/resources_hub/resources_hub_session_state.h"
#include "app/resources_hub/widgets/resources_hub_rail.h"
#include "app/shortcuts/widgets/app_action_handlers.h"
#include "app/web_pages/web_view_cover.h"
#include "app/widgets/active_root_destination_scope.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/overflow_navigation_rail.h"
#include "app/widgets/snack_message_host.h"
#include "app/widgets/unopened_target_message.h"
#include "engine/async.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStackedWidget>
#include <algorithm>

namespace veloran {

namespace {

// The one-pixel line between the rail and the panels.
class RailDivider : public QWidget
{
public:
    explicit RailDivider(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("resourcesHubDivider"));
        setFixedWidth(1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), appThemeOf(this).colorScheme.outlineVariant);
    }
};

// Reports a failure when the opener answers false or is empty. Both parameters are taken by value,
// so they live in the coroutine across the co_await. The hub may be destroyed while the opener is
// suspended; the QPointer is then null and nothing is reported.
QCoro::Task<> openLogsFolderThenReport(
    QPointer<ResourcesHubPage> hub, std::function<QCoro::Task<bool>()> open)
{
    bool opened = false;
    if (open) {
        auto opening = open();
        opened = co_await std::move(opening);
    }
    if (opened || !hub)
        co_return;
    const QString text = QStringLiteral("Unable to open the logs folder.");
    // With the folder the log service opens, to find it by other means.
    if (const std::optional<QString> folder = AppLogService::instance().logsDirectory()) {
        showUnopenedTargetMessage(hub, text, *folder);
    } else if (SnackMessageHost* host = SnackMessageHost::maybeOf(hub)) {
        SnackMessage message;
        message.text = text;
        host->showMessage(std::move(message));
    }
}

} // namespace

ResourcesHubPage::ResourcesHubPage(ResourcesHubPageConfig config, QWidget* parent)
    : QWidget(parent)
    , m_config(std::move(config))
    , m_activeRoot(ActiveRootDestinationScope::maybeOf(parent))
{
    setObjectName(QStringLiteral("resourcesHub"));
    // An index from the configuration wins over the remembered one.
    m_selected = m_config.initialSubDestinationIndex.value_or(
        ResourcesHubSessionState::lastSelectedSubDestinationIndex());
    m_expanded = ResourcesHubSessionState::isSecondaryMenuExpanded();

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_rail = new ResourcesHubRail(this);
    // The rail keeps this raw pointer inside the function, so the cover has to outlive the rail's
    // use of it.
    if (WebViewCover* cover = m_config.webViewCover)
        m_rail->rail()->setCoverAcquirer([cover] { return cover->cover(); });
    row->addWidget(m_rail);
    row->addWidget(new RailDivider(this));
    m_panels = new QStackedWidget(this);
    m_panels->setObjectName(QStringLiteral("resourcesPanels"));
    row->addWidget(m_panels, 1);
    // The panels are what the magnifying glass magnifies.
    if (MagnifyingGlassAreaKey* areaKey = MagnifyingGlassScope::areaKeyOf(parent))
        areaKey->bind(m_panels);

    connect(m_rail, &ResourcesHubRail::subDestinationSelected, this,
        &ResourcesHubPage::selectSubDestination);
    connect(m_rail, &ResourcesHubRail::openLogsFolderRequested, this,
        &ResourcesHubPage::openLogsFolder);
    connect(m_rail, &ResourcesHubRail::toggleExpandedRequested, this,
        &ResourcesHubPage::toggleSecondaryMenuExpanded);
    if (m_activeRoot)
        connect(m_activeRoot, &ActiveRootDestinationScope::activeDestinationIndexChanged, this,
            &ResourcesHubPage::refresh);

    QPointer<ResourcesHubPage> self(this);
    ResourcesHubPanelEnvironment environment;
    environment.webViewWidgetBuilder = m_config.webViewWidgetBuilder;
    environment.pdfPageBuilder = m_config.pdfPageBuilder;
    environment.supportPageBuilder = m_config.supportPageBuilder;
    environment.documents = m_config.documents;
    // The panels keep copies of this function, so it holds the hub through a QPointer and answers
    // false once the hub is gone.
    environment.focusSupportEntry
        = [self] { return self && self->focusSupportSecondaryMenuButton(); };
    // Panels copy the environment at this point. A service changed later therefore has to be
    // handed over through setDownloadService(), as reconfigure() does.
    for (const ResourcesSubDestination& entry : resourcesSubDestinations()) {
        auto* panel = new ResourcesHubContentPanel(entry, environment, m_panels);
        connect(panel, &ResourcesHubContentPanel::webViewNavigationStateChanged, this,
            &ResourcesHubPage::webViewNavigationStateChanged);
        connect(panel, &ResourcesHubContentPanel::returnToWebViewDestinationRequested, this,
            &ResourcesHubPage::returnToWebViewDestinationRequested);
        m_panels->addWidget(panel);
        m_panelList.append(panel);
    }

    // Outer map first: the newest registration is asked first.
    m_logsActions = new AppActionHandlers(this,
        {{AppAction::openLogsFolder,
            [self] {
                if (self)
                    self->openLogsFolder();
            }}},
        m_config.showOpenLogsFolder, true);
    // Starts empty and disabled; refresh() supplies the expand or collapse action and enables it
    // while the hub is the active root.
    m_menuActions = new AppActionHandlers(this, {}, false, false);

    followServices();
    refresh();
}

ResourcesHubPage::~ResourcesHubPage()
{
    // Cut here because QObject's own destructor would do it too late: by then this class's
    // members, which refresh() uses, are already destroyed.
    for (const QMetaObject::Connection& connection : std::as_const(m_serviceConnections))
        disconnect(connection);
}

QWidget* ResourcesHubPage::build(QWidget* parent, ResourcesHubPageConfig config, QWidget* current)
{
    if (auto* hub = qobject_cast<ResourcesHubPage*>(current)) {
        hub->reconfigure(std::move(config));
        return hub;
    }
    return new ResourcesHubPage(std::move(config), parent);
}

void ResourcesHubPage::reconfigure(ResourcesHubPageConfig config)
{
    // The comparison needs the old m_config, so it has to run before the move below. The wanted
    // index is copied out beforehand too, because config is moved from.
    const auto serviceChanged = [&](PdfDocumentType type) {
        return config.documents[type].downloadService != m_config.documents[type].downloadService;
    };
    const bool servicesChanged = std::ranges::any_of(pdfDocumentTypes, serviceChanged);
    const std::optional<int> wanted = config.selectedSubDestinationIndex;
    m_config = std::move(config);
    if (servicesChanged) {
        followServices();
        m_panelList[handbookSubDestinationIndex]->setDownloadService(
            m_config.documents[PdfDocumentType::handbook].downloadService);
        m_panelList[userManualSubDestinationIndex]->setDownloadService(
            m_config.documents[PdfDocumentType::userManual].downloadService);
    }
    if (wanted && *wanted != openLogsFolderSubDestinationIndex && *wanted >= 0
        && *wanted < resourcesSubDestinationCount && *wanted != m_selected) {
        m_selected = *wanted;
        ResourcesHubSessionState::setLastSelectedSubDestinationIndex(m_selected);
    }
    m_logsActions->setEnabled(m_config.showOpenLogsFolder);
    refresh();
}

int ResourcesHubPage::effectiveSubDestinationIndex() const
{
    return effectiveResourcesSubDestinationIndex(m_selected);
}

bool ResourcesHubPage::isActiveRoot() const
{
    // Without a scope above it, the hub counts as the active root.
    return !m_activeRoot || m_activeRoot->activeDestinationIndex() == resourcesDestinationIndex;
}

ResourcesHubContentPanel* ResourcesHubPage::panel(int subDestinationIndex) const
{
    if (subDestinationIndex < 0 || subDestinationIndex >= m_panelList.size())
        return nullptr;
    return m_panelList[subDestinationIndex];
}

void ResourcesHubPage::selectSubDestination(int index)
{
    // Has to come before the range test: the log folder's index lies inside the range and would
    // otherwise be selected like a panel.
    if (index == openLogsFolderSubDestinationIndex) {
        openLogsFolder();
        return;
    }
    if (index < 0 || index >= resourcesSubDestinationCount || index == m_selected)
        return;
    m_selected = index;
    ResourcesHubSessionState::setLastSelectedSubDestinationIndex(index);
    // The panels and the rail are brought up to date before the signal, so a listener that reads
    // the hub or calls reconfigure() meets the new selection already in place.
    refresh();
    emit subDestinationChanged(index);
}

void ResourcesHubPage::toggleSecondaryMenuExpanded()
{
    m_expanded = !m_expanded;
    ResourcesHubSessionState::setSecondaryMenuExpanded(m_expanded);
    refresh();
}

bool ResourcesHubPage::focusSupportSecondaryMenuButton()
{
    QWidget* node = m_rail->supportFocusNode();
    // A hidden, disabled or unfocusable node is turned down before the focus moves. setFocus() is
    // still just a request, for example in a window that is not active, so the answer comes from
    // hasFocus() afterwards.
    if (!node || !node->isVisible() || !node->isEnabled() || node->focusPolicy() == Qt::NoFocus)
        return false;
    node->setFocus(Qt::TabFocusReason);
    return node->hasFocus();
}

void ResourcesHubPage::openLogsFolder()
{
    // The opener is copied into the coroutine, so a reconfigure() during the wait does not disturb
    // the run in progress.
    detach(openLogsFolderThenReport(this, m_config.openLogsFolder));
}

// Drops the old connections before making new ones. Otherwise a service that stays the same across
// reconfigure() would be connected again and call refresh() twice for one change. Documents
// without a service are skipped.
void ResourcesHubPage::followServices()
{
    for (const QMetaObject::Connection& connection : std::as_const(m_serviceConnections))
        disconnect(connection);
    m_serviceConnections.clear();
    for (PdfDocumentType type : pdfDocumentTypes) {
        if (PdfDownloadService* service = m_config.documents[type].downloadService)
            m_serviceConnections.append(
                connect(service, &PdfDownloadService::changed, this, &ResourcesHubPage::refresh));
    }
}

ResourcesWebViewPanelArguments ResourcesHubPage::webArguments(
    const ResourcesSubDestination& entry, const ResourcesWebViewContent& web)
{
    ResourcesWebViewPanelArguments arguments;
    arguments.destination = web.destination;
    // A destination missing from the map gets generation 0. With the map {3: 2}, destination 3
    // gets 2 and destination 4 gets 0.
    const auto generation = m_config.webViewPageGenerations.find(web.destination);
    arguments.generation
        = generation == m_config.webViewPageGenerations.end() ? 0 : generation->second;
    arguments.url = web.url;
    arguments.unavailableTitle = web.unavailableTitle;
    arguments.unavailableDescription = web.unavailableDescription;
    // An empty optional equals no number, so without an active web destination no web page is
    // active.
    arguments.isActive = m_config.activeWebViewDestinationIndex == web.destination;
    arguments.offersReturnToPage = m_config.offersReturnToWebViewDestination;
    arguments.mediaLabel = entry.label;
    return arguments;
}

// Applies the current members to the whole page; callers change those members first. m_refreshing
// makes a nested call return at once, so a panel, builder or rail that signals back during the
// update cannot start a recursion.
void ResourcesHubPage::refresh()
{
    if (m_refreshing)
        return;
    m_refreshing = true;
    const bool activeRoot = isActiveRoot();
    const int effective = effectiveSubDestinationIndex();
    for (ResourcesHubContentPanel* panel : std::as_const(m_panelList)) {
        const ResourcesSubDestination& entry
            = resourcesSubDestinations()[panel->subDestinationIndex()];
        if (const auto* web = std::get_if<ResourcesWebViewContent>(&entry.content)) {
            panel->updateWebView(webArguments(entry, *web));
        } else if (std::holds_alternative<ResourcesPdfContent>(entry.content)) {
            panel->setActive(activeRoot && entry.index == effective);
        } else if (std::holds_alternative<ResourcesSupportContent>(entry.content)) {
            panel->setActive(entry.index == effective);
        }
    }
    m_panels->setCurrentIndex(effective);

    const auto snapshotOf = [](PdfDownloadService* service) -> std::optional<PdfDownloadSnapshot> {
        // A cached document sends no snapshot, so its rail icon stays plain even while the service
        // checks for updates.
        if (!service || service->snapshot().hasCachedPdf)
            return std::nullopt;
        return service->snapshot();
    };
    ResourcesHubRail::State state;
    // The rail gets the raw selection, while the stack above shows the effective index, so a
    // mapping between the two does not alter what the user chose.
    state.selectedSubDestinationIndex = m_selected;
    state.isExpanded = m_expanded;
    state.showOpenLogsFolder = m_config.showOpenLogsFolder;
    state.handbookSnapshot
        = snapshotOf(m_config.documents[PdfDocumentType::handbook].downloadService);
    state.userManualSnapshot
        = snapshotOf(m_config.documents[PdfDocumentType::userManual].downloadService);
    m_rail->setState(state);

    QPointer<ResourcesHubPage> self(this);
    const auto toggle = [self] {
        if (self)
            self->toggleSecondaryMenuExpanded();
    };
    // The action names what the next toggle will do: an expanded menu offers collapse. One
    // function serves both, because toggling flips m_expanded and ends in refresh(), which swaps
    // the action here.
    m_menuActions->setActions(
        {{m_expanded ? AppAction::collapseMenu : AppAction::expandMenu, toggle}});
    m_menuActions->setEnabled(activeRoot);
    m_refreshing = false;
}

} // namespace veloran
