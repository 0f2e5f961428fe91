// The shell's state as it reads it, Back and Forward, the Resources hub's reports and the side
// menu.

#include "app/controllers/shared_pdf_viewer_controller_holder.h"
#include "app/controls/side_menu.h"
#include "app/main/app_shell.h"
#include "app/main/app_shell_back_forward.h"
#include "app/navigation/destinations.h"
#include "app/navigation/navigation_history_controller.h"
#include "app/navigation/pdf_toolbar_history_tracker.h"
#include "app/navigation/resources_hub_session_state.h"
#include "app/navigation/web_view_navigation_generation_tracker.h"
#include "app/services/pdf_download_service.h"
#include "engine/async.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPointer>

namespace veloran {

namespace {

// Back and Forward over the shell's three histories, for one decision.
class PageHistory : public BackForwardHistory
{
public:
    explicit PageHistory(PdfToolbarHistoryTracker& tracker)
        : tracker_(tracker)
    { }
    bool canGoBack() override { return tracker_.canGoBack(); }
    bool canGoForward() override { return tracker_.canGoForward(); }
    QCoro::Task<> goBack() override { return tracker_.goBack(); }
    QCoro::Task<> goForward() override { return tracker_.goForward(); }

private:
    PdfToolbarHistoryTracker& tracker_;
};

class WebHistory : public BackForwardHistory
{
public:
    explicit WebHistory(const WebViewDestinationNavigationState& state)
        : state_(state)
    { }
    bool canGoBack() override { return state_.canGoBack && state_.goBack; }
    bool canGoForward() override { return state_.canGoForward && state_.goForward; }
    QCoro::Task<> goBack() override { return state_.goBack(); }
    QCoro::Task<> goForward() override { return state_.goForward(); }

private:
    WebViewDestinationNavigationState state_;
};

class DestinationHistory : public BackForwardHistory
{
public:
    explicit DestinationHistory(NavigationHistoryController& controller)
        : controller_(controller)
    { }
    bool canGoBack() override { return controller_.canGoBack(); }
    bool canGoForward() override { return controller_.canGoForward(); }
    QCoro::Task<> goBack() override
    {
        controller_.goBack();
        return readyTask();
    }
    QCoro::Task<> goForward() override
    {
        controller_.goForward();
        return readyTask();
    }

private:
    NavigationHistoryController& controller_;
};

struct ShellHistories
{
    std::optional<PageHistory> page;
    std::optional<WebHistory> web;
    DestinationHistory destinations;
    BackForwardChain chain;

    ShellHistories(PdfToolbarHistoryTracker* pageHistory,
        const WebViewDestinationNavigationState* webState, bool inFlight,
        NavigationHistoryController& controller)
        : destinations(controller)
    {
        if (pageHistory)
            page.emplace(*pageHistory);
        if (webState)
            web.emplace(*webState);
        chain.navigationInFlight = inFlight;
        chain.pageHistory = page ? &*page : nullptr;
        chain.webHistory = web ? &*web : nullptr;
        chain.destinations = &destinations;
    }
};

QCoro::Task<bool> awaitMove(QCoro::Task<> move)
{
    co_await std::move(move);
    co_return true;
}

} // namespace

// --- derived state ----------------------------------------------------------------------------

int AppShell::currentLocation() const
{
    return controller_->currentLocation();
}

int AppShell::rootIndex() const
{
    return rootDestinationIndexForNavigationLocation(currentLocation());
}

int AppShell::effectiveActiveResourcesSubDestinationIndex() const
{
    return resourcesSubDestinationIndexForNavigationLocation(currentLocation())
        .value_or(activeResourcesSubDestinationIndex_);
}

std::optional<int> AppShell::effectiveActiveWebViewDestinationIndex() const
{
    const int sub = effectiveActiveResourcesSubDestinationIndex();
    if (rootIndex() != resourcesDestinationIndex || !isWebViewBackedResourcesSubDestination(sub))
        return std::nullopt;
    return webViewDestinationIndexForResourcesSubDestination(sub);
}

std::optional<PdfDocumentType> AppShell::activePdfDocumentType() const
{
    if (rootIndex() != resourcesDestinationIndex)
        return std::nullopt;
    switch (effectiveActiveResourcesSubDestinationIndex()) {
    case 6:
        return PdfDocumentType::handbook;
    case 7:
        return PdfDocumentType::userManual;
    default:
        return std::nullopt;
    }
}

std::optional<AppShell::ActiveDocument> AppShell::activeDocument() const
{
    const std::optional<PdfDocumentType> type = activePdfDocumentType();
    if (!type)
        return std::nullopt;
    if (*type == PdfDocumentType::handbook) {
        return ActiveDocument {
            *type, handbookHolder_, handbookPdfHistory_.get(), options_.handbookPdfDownloadService};
    }
    return ActiveDocument {*type, userManualHolder_, userManualPdfHistory_.get(),
        options_.userManualPdfDownloadService};
}

PdfToolbarHistoryTracker& AppShell::pdfHistory(PdfDocumentType type) const
{
    return type == PdfDocumentType::handbook ? *handbookPdfHistory_ : *userManualPdfHistory_;
}

bool AppShell::isActivePdfDocumentAvailable() const
{
    const std::optional<ActiveDocument> document = activeDocument();
    if (!document)
        return true;
    return document->service && document->service->snapshot().hasCachedPdf;
}

bool AppShell::isActivePdfNavigationInFlight() const
{
    const std::optional<ActiveDocument> document = activeDocument();
    return document && document->holder->navigationInFlight();
}

const WebViewDestinationNavigationState* AppShell::activeWebViewNavigationState() const
{
    const std::optional<int> web = effectiveActiveWebViewDestinationIndex();
    if (!web)
        return nullptr;
    const auto it = webViewNavigationStates_.find(*web);
    return it == webViewNavigationStates_.end() ? nullptr : &it->second;
}

AppShell::BackForwardSources AppShell::backForwardSources() const
{
    const std::optional<ActiveDocument> document = activeDocument();
    return BackForwardSources {document ? document->history : nullptr,
        activeWebViewNavigationState(), document && document->holder->navigationInFlight()};
}

bool AppShell::effectiveCanGoBack()
{
    const BackForwardSources sources = backForwardSources();
    ShellHistories histories(
        sources.pageHistory, sources.webState, sources.navigationInFlight, *controller_);
    return histories.chain.canGoBack();
}

bool AppShell::effectiveCanGoForward()
{
    const BackForwardSources sources = backForwardSources();
    ShellHistories histories(
        sources.pageHistory, sources.webState, sources.navigationInFlight, *controller_);
    return histories.chain.canGoForward();
}

QString AppShell::title() const
{
    const int root = rootIndex();
    if (root == resourcesDestinationIndex)
        return resourcesSubDestinationTitle(effectiveActiveResourcesSubDestinationIndex());
    const auto& table = appDestinations();
    if (root >= 0 && root < int(table.size()))
        return table[size_t(root)].title;
    return QStringLiteral("Veloran");
}

bool AppShell::isDestinationVisible(int destinationIndex, bool desktopPlatform)
{
    const auto& table = appDestinations();
    if (destinationIndex < 0 || destinationIndex >= int(table.size()))
        return false;
    return table[size_t(destinationIndex)].isVisible
        || (destinationIndex == quitDestinationIndex && desktopPlatform);
}

// --- history --------------------------------------------------------------------------------

QCoro::Task<bool> AppShell::handleInAppBack()
{
    const BackForwardSources sources = backForwardSources();
    ShellHistories histories(sources.pageHistory, sources.webState, false, *controller_);
    BackForwardHistory* target = histories.chain.backTarget();
    if (!target)
        return readyTask(false);
    return awaitMove(target->goBack());
}

QCoro::Task<> AppShell::handleForward()
{
    const BackForwardSources sources = backForwardSources();
    ShellHistories histories(sources.pageHistory, sources.webState, false, *controller_);
    return histories.chain.forwardTarget()->goForward();
}

void AppShell::handleSystemBack()
{
    detach(handleInAppBack());
}

void AppShell::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::BackButton) {
        handleSystemBack();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void AppShell::navigateFromShortcut(int location)
{
    closeDrawer();
    controller_->navigateTo(location);
}

void AppShell::handlePdfHistoryChanged()
{
    applyStateSafely([self = QPointer<AppShell>(this)] {
        if (self)
            self->refresh();
    });
}

void AppShell::handlePdfNavigationInFlightChanged()
{
    handlePdfHistoryChanged();
}

// --- reports from the Resources hub -----------------------------------------------------------

void AppShell::handleWebViewNavigationStateChanged(const WebViewDestinationNavigationState& state)
{
    if (!WebViewNavigationGenerationTracker::isWebViewDestinationIndex(state.destination))
        return;
    applyStateSafely([self = QPointer<AppShell>(this), state] {
        if (!self
            || state.generation
                != self->webViewGenerationTracker_->generationFor(state.destination))
            return;
        self->webViewNavigationStates_[state.destination] = state;
        self->refresh();
    });
}

void AppShell::handleReturnToWebViewDestination(int location)
{
    controller_->navigateTo(location);
}

void AppShell::handleResourcesSubDestinationChanged(int subDestinationIndex)
{
    if (effectiveActiveResourcesSubDestinationIndex() == subDestinationIndex)
        return;
    applyStateSafely([self = QPointer<AppShell>(this), subDestinationIndex] {
        if (!self || self->effectiveActiveResourcesSubDestinationIndex() == subDestinationIndex)
            return;
        self->activeResourcesSubDestinationIndex_ = subDestinationIndex;
        ResourcesHubSessionState::setLastSelectedSubDestinationIndex(subDestinationIndex);
        if (self->rootIndex() == resourcesDestinationIndex) {
            self->controller_->navigateTo(
                navigationLocationForResourcesSubDestination(subDestinationIndex));
        }
        if (const std::optional<ActiveDocument> document = self->activeDocument())
            document->history->recordCurrentPage();
        self->syncEffectiveActiveWebViewDestination();
        self->refresh();
    });
}

// --- side menu ----------------------------------------------------------------------------------

void AppShell::openDrawer()
{
    sideMenu_->open(rootIndex(), isDestinationVisible(quitDestinationIndex, true));
}

void AppShell::closeDrawer()
{
    if (sideMenu_ && sideMenu_->isOpen())
        sideMenu_->close();
}

void AppShell::selectDrawerDestination(int destinationIndex)
{
    if (destinationIndex < 0 || destinationIndex >= rootDestinationCount)
        return;
    const int location = destinationIndex == resourcesDestinationIndex
        ? navigationLocationForResourcesSubDestination(activeResourcesSubDestinationIndex_)
        : destinationIndex;
    controller_->navigateTo(location);
    closeDrawer();
}

void AppShell::handleDrawerChanged(bool open)
{
    if (releaseDrawerWebViewCover_) {
        auto release = std::move(releaseDrawerWebViewCover_);
        releaseDrawerWebViewCover_ = {};
        release();
    }
    if (open && options_.coverWebViews)
        releaseDrawerWebViewCover_ = options_.coverWebViews();
    isDrawerOpen_ = open;
    refresh();
}

bool AppShell::event(QEvent* event)
{
    if (event->type() == QEvent::ParentChange)
        lookUpShortcutsController();
    if (event->type() == QEvent::Show)
        runStartupNoticesAfterFirstFrame();
    return QWidget::event(event);
}

} // namespace veloran
