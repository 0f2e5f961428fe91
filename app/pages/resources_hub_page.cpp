/*
 * Lays out the resources hub, a rail beside a stack of panels, and keeps both in step with the
 * selection, the configuration and the downloads. User actions, service signals and reconfigure()
 * change the members first and then call refresh(), which pushes the whole state to the panels,
 * the rail and the menu shortcut. The selection and the menu's expanded state are also written to
 * ResourcesHubSessionState, from which a new page starts. Opening the logs folder is an action
 * beside this flow: it runs as a detached coroutine and leaves the selection alone.
 */
#include "app/pages/resources_hub_page.h"

#include "app/controls/magnifier/magnifying_glass_scope.h"
#include "app/controls/resources_hub_rail.h"
#include "app/controls/snack_message_host.h"
#include "app/navigation/active_root_destination_scope.h"
#include "app/navigation/destinations.h"
#include "app/navigation/resources_hub_session_state.h"
#include "app/services/app_log_service.h"
#include "app/services/pdf_download_service.h"
#include "app/shortcuts/app_action_handlers.h"
#include "app/theme/app_theme.h"
#include "engine/async.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStackedWidget>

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

// Both parameters are taken by value because they must live in the coroutine's frame: the page may
// be destroyed during the wait, which the QPointer then shows, and `open` must outlive the task it
// started, since a lambda coroutine reaches its captures through the function object.
QCoro::Task<> openLogsFolderThenReport(
    QPointer<ResourcesHubPage> hub, std::function<QCoro::Task<bool>()> open)
{
    auto opening = open ? open() : AppLogService::instance().openLogsFolder();
    const bool opened = co_await std::move(opening);
    // The hub is checked only after the wait, as it can disappear while the folder is being
    // opened. Success needs no message.
    if (opened || !hub)
        co_return;
    if (SnackMessageHost* host = SnackMessageHost::maybeOf(hub)) {
        SnackMessage message;
        message.text = QStringLiteral("Unable to open the logs folder.");
        host->showMessage(std::move(message));
    }
}

} // namespace

ResourcesHubPage::ResourcesHubPage(ResourcesHubPageConfig config, QWidget* parent)
    : QWidget(parent)
    , config_(std::move(config))
    , activeRoot_(ActiveRootDestinationScope::maybeOf(parent))
{
    setObjectName(QStringLiteral("resourcesHub"));
    // An initial index from the configuration wins over the remembered one, but is not itself
    // remembered; only later selections are stored.
    selected_ = config_.initialSubDestinationIndex.value_or(
        ResourcesHubSessionState::lastSelectedSubDestinationIndex());
    expanded_ = ResourcesHubSessionState::isSecondaryMenuExpanded();

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    rail_ = new ResourcesHubRail(this);
    row->addWidget(rail_);
    row->addWidget(new RailDivider(this));
    panels_ = new QStackedWidget(this);
    panels_->setObjectName(QStringLiteral("resourcesPanels"));
    // The stretch factor gives all the remaining width to the panels, so the rail keeps its own.
    row->addWidget(panels_, 1);
    // The panels are what the magnifying glass magnifies.
    if (MagnifyingGlassAreaKey* areaKey = MagnifyingGlassScope::areaKeyOf(parent))
        areaKey->bind(panels_);

    connect(rail_, &ResourcesHubRail::subDestinationSelected, this,
        &ResourcesHubPage::selectSubDestination);
    connect(
        rail_, &ResourcesHubRail::openLogsFolderRequested, this, &ResourcesHubPage::openLogsFolder);
    connect(rail_, &ResourcesHubRail::toggleExpandedRequested, this,
        &ResourcesHubPage::toggleSecondaryMenuExpanded);
    if (activeRoot_)
        connect(activeRoot_, &ActiveRootDestinationScope::activeDestinationIndexChanged, this,
            &ResourcesHubPage::refresh);

    QPointer<ResourcesHubPage> self(this);
    // The panels keep this environment from construction; later, reconfigure() passes on only the
    // two download services.
    ResourcesHubPanelEnvironment environment;
    environment.webViewWidgetBuilder = config_.webViewWidgetBuilder;
    environment.pdfPageBuilder = config_.pdfPageBuilder;
    environment.supportPageBuilder = config_.supportPageBuilder;
    environment.handbookPdfDownloadService = config_.handbookPdfDownloadService;
    environment.userManualPdfDownloadService = config_.userManualPdfDownloadService;
    // The support page may call this at any time, so the guarded pointer answers false once the
    // hub is gone.
    environment.focusSupportEntry
        = [self] { return self && self->focusSupportSecondaryMenuButton(); };
    // The position in the table must equal the entry's index: the stack, `panelList_` and the
    // lookup in refresh() all use the one number for the same entry.
    for (const ResourcesSubDestination& entry : resourcesSubDestinations()) {
        auto* panel = new ResourcesHubContentPanel(entry, environment, panels_);
        panels_->addWidget(panel);
        panelList_.append(panel);
    }

    // Outer map first: the newest registration is asked first.
    logsActions_ = new AppActionHandlers(this,
        {{AppAction::openLogsFolder,
            [self] {
                if (self)
                    self->openLogsFolder();
            }}},
        config_.showOpenLogsFolder, true);
    // Starts without actions; refresh() fills in expand or collapse and enables it. It must exist
    // before the first refresh(), which uses it unchecked.
    menuActions_ = new AppActionHandlers(this, {}, false, false);

    followServices();
    refresh();
    // Runs inside the constructor, so the callback cannot yet rely on a pointer to the page that
    // its owner stores after construction.
    if (config_.onSubDestinationChanged)
        config_.onSubDestinationChanged(effectiveSubDestinationIndex());
}

ResourcesHubPage::~ResourcesHubPage()
{
    // QObject would drop these connections only in its own destructor, when the members of this
    // class are already gone. Cutting them here keeps refresh() from running on a partly destroyed
    // page.
    for (const QMetaObject::Connection& connection : std::as_const(serviceConnections_))
        disconnect(connection);
}

QWidget* ResourcesHubPage::build(QWidget* parent, ResourcesHubPageConfig config, QWidget* current)
{
    // An existing hub is reconfigured in place, which preserves its panels with their content;
    // null or another kind of widget gives a new hub.
    if (auto* hub = qobject_cast<ResourcesHubPage*>(current)) {
        hub->reconfigure(std::move(config));
        return hub;
    }
    return new ResourcesHubPage(std::move(config), parent);
}

void ResourcesHubPage::reconfigure(ResourcesHubPageConfig config)
{
    // The comparison has to come before the move below, which overwrites the old service pointers.
    const bool servicesChanged
        = config.handbookPdfDownloadService != config_.handbookPdfDownloadService
        || config.userManualPdfDownloadService != config_.userManualPdfDownloadService;
    const std::optional<int> wanted = config.selectedSubDestinationIndex;
    config_ = std::move(config);
    if (servicesChanged) {
        followServices();
        panelList_[handbookSubDestinationIndex]->setDownloadService(
            config_.handbookPdfDownloadService);
        panelList_[userManualSubDestinationIndex]->setDownloadService(
            config_.userManualPdfDownloadService);
    }
    // The logs folder entry is an action and cannot be selected, and an index out of range is
    // ignored; in both cases the current selection stays. The change callback is not called, since
    // the request came from the caller.
    if (wanted && *wanted != openLogsFolderSubDestinationIndex && *wanted >= 0
        && *wanted < resourcesSubDestinationCount && *wanted != selected_) {
        selected_ = *wanted;
        ResourcesHubSessionState::setLastSelectedSubDestinationIndex(selected_);
    }
    logsActions_->setEnabled(config_.showOpenLogsFolder);
    refresh();
}

int ResourcesHubPage::effectiveSubDestinationIndex() const
{
    return effectiveResourcesSubDestinationIndex(selected_);
}

bool ResourcesHubPage::isActiveRoot() const
{
    // Without a surrounding scope the hub counts as the active destination.
    return !activeRoot_ || activeRoot_->activeDestinationIndex() == resourcesDestinationIndex;
}

ResourcesHubContentPanel* ResourcesHubPage::panel(int subDestinationIndex) const
{
    if (subDestinationIndex < 0 || subDestinationIndex >= panelList_.size())
        return nullptr;
    return panelList_[subDestinationIndex];
}

void ResourcesHubPage::selectSubDestination(int index)
{
    // Handled before the selection logic, so the panel on show stays and repeated clicks open the
    // folder again.
    if (index == openLogsFolderSubDestinationIndex) {
        openLogsFolder();
        return;
    }
    if (index < 0 || index >= resourcesSubDestinationCount || index == selected_)
        return;
    selected_ = index;
    ResourcesHubSessionState::setLastSelectedSubDestinationIndex(index);
    // The panels and the rail already show the new entry when the callback runs.
    refresh();
    if (config_.onSubDestinationChanged)
        config_.onSubDestinationChanged(index);
}

void ResourcesHubPage::toggleSecondaryMenuExpanded()
{
    expanded_ = !expanded_;
    ResourcesHubSessionState::setSecondaryMenuExpanded(expanded_);
    refresh();
}

bool ResourcesHubPage::focusSupportSecondaryMenuButton()
{
    QWidget* node = rail_->supportFocusNode();
    // A rail button that is hidden, disabled or not focusable could not take the focus, so the
    // caller is told at once.
    if (!node || !node->isVisible() || !node->isEnabled() || node->focusPolicy() == Qt::NoFocus)
        return false;
    node->setFocus(Qt::TabFocusReason);
    // Asks for the actual result: in an inactive window the button gets the focus only later, and
    // the answer is false.
    return node->hasFocus();
}

void ResourcesHubPage::openLogsFolder()
{
    detach(openLogsFolderThenReport(this, config_.openLogsFolder));
}

void ResourcesHubPage::followServices()
{
    // The old connections go first, otherwise a service kept across a reconfiguration would
    // trigger refresh() once more for each pass.
    for (const QMetaObject::Connection& connection : std::as_const(serviceConnections_))
        disconnect(connection);
    serviceConnections_.clear();
    for (PdfDownloadService* service :
        {config_.handbookPdfDownloadService, config_.userManualPdfDownloadService}) {
        if (service)
            serviceConnections_.append(
                connect(service, &PdfDownloadService::changed, this, &ResourcesHubPage::refresh));
    }
}

ResourcesWebViewPanelArguments ResourcesHubPage::webArguments(
    const ResourcesSubDestination& entry, const ResourcesWebViewContent& web) const
{
    ResourcesWebViewPanelArguments arguments;
    arguments.destination = web.destination;
    // A destination without an entry in the map has generation 0.
    const auto generation = config_.webViewPageGenerations.find(web.destination);
    arguments.generation
        = generation == config_.webViewPageGenerations.end() ? 0 : generation->second;
    arguments.url = web.url;
    arguments.unavailableTitle = web.unavailableTitle;
    arguments.unavailableDescription = web.unavailableDescription;
    arguments.isActive = config_.activeWebViewDestinationIndex == web.destination;
    // An empty function is replaced by one that does nothing, so this callback can be called
    // without a check. `onReturnToPage` below stays unset instead when there is nowhere to return
    // to.
    arguments.onNavigationStateChanged = config_.onWebViewNavigationStateChanged
        ? config_.onWebViewNavigationStateChanged
        : WebViewNavigationStateCallback([](const WebViewDestinationNavigationState&) {});
    if (config_.onReturnToWebViewDestination) {
        // The callback and the number are copied, not reached through the page, so the lambda
        // stays valid if it outlives the hub.
        const auto back = config_.onReturnToWebViewDestination;
        const int location = web.destination;
        arguments.onReturnToPage = [back, location] { back(location); };
    }
    arguments.mediaLabel = entry.label;
    return arguments;
}

void ResourcesHubPage::refresh()
{
    // A builder or setter called below may lead back here; the nested call is dropped, so the
    // panels are not updated in the middle of an update.
    if (refreshing_)
        return;
    refreshing_ = true;
    const bool activeRoot = isActiveRoot();
    const int effective = effectiveSubDestinationIndex();
    for (ResourcesHubContentPanel* panel : std::as_const(panelList_)) {
        const ResourcesSubDestination& entry
            = resourcesSubDestinations()[panel->subDestinationIndex()];
        if (const auto* web = std::get_if<ResourcesWebViewContent>(&entry.content)) {
            panel->updateWebView(webArguments(entry, *web));
        } else if (std::holds_alternative<ResourcesPdfContent>(entry.content)) {
            // A PDF is active only while the hub itself is the active destination and the entry is
            // selected. The support panel below depends on the selection alone, and web panels on
            // the configured active web destination.
            panel->setActive(activeRoot && entry.index == effective);
        } else if (std::holds_alternative<ResourcesSupportContent>(entry.content)) {
            panel->setActive(entry.index == effective);
        }
    }
    panels_->setCurrentIndex(effective);

    const auto snapshotOf = [](PdfDownloadService* service) -> std::optional<PdfDownloadSnapshot> {
        // The rail gets a snapshot only while a service has no cached file; afterwards, or without
        // a service, it gets none.
        if (!service || service->snapshot().hasCachedPdf)
            return std::nullopt;
        return service->snapshot();
    };
    ResourcesHubRail::State state;
    state.selectedSubDestinationIndex = selected_;
    state.isExpanded = expanded_;
    state.showOpenLogsFolder = config_.showOpenLogsFolder;
    state.handbookSnapshot = snapshotOf(config_.handbookPdfDownloadService);
    state.userManualSnapshot = snapshotOf(config_.userManualPdfDownloadService);
    rail_->setState(state);

    QPointer<ResourcesHubPage> self(this);
    const auto toggle = [self] {
        if (self)
            self->toggleSecondaryMenuExpanded();
    };
    // Only the action that would change something is offered: an expanded menu can be collapsed, a
    // collapsed one expanded.
    menuActions_->setActions(
        {{expanded_ ? AppAction::collapseMenu : AppAction::expandMenu, toggle}});
    menuActions_->setEnabled(activeRoot);
    refreshing_ = false;
}

} // namespace veloran
