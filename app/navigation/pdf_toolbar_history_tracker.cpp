/*
 * Feeds a page history from a viewer and offers Back and Forward over it. Viewer changes start a
 * timer, and the page is recorded when it fires or when the holder reports a settled page. Nothing
 * is tracked until attach() is called.
 */
#include "app/navigation/pdf_toolbar_history_tracker.h"

#include "app/controllers/shared_pdf_viewer_controller_holder.h"
#include "app/navigation/zoom_preserving_pdf_navigation.h"
#include "app/util/clock.h"
#include "engine/async.h"
#include "pdfview/pdf_viewer_controller.h"

namespace veloran {

namespace {

} // namespace

// A null clock means the system clock. The timer and the settled signal share one handler, so both
// record in the same way.
PdfToolbarHistoryTracker::PdfToolbarHistoryTracker(PdfViewerControllerHolding* holder,
    std::function<void()> onChanged, std::chrono::milliseconds debounce,
    PdfNavigationHistory history, Clock* clock, QObject* parent)
    : QObject(parent)
    , holder_(holder)
    , onChanged_(std::move(onChanged))
    , debounce_(debounce)
    , history_(std::move(history))
    , pendingTimer_((clock ? *clock : Clock::system()).createTimer([this] { handlePageSettled(); }))
{ }

PdfToolbarHistoryTracker::~PdfToolbarHistoryTracker()
{
    dispose();
}

void PdfToolbarHistoryTracker::attach()
{
    // Dropping the old connections first lets attach() be called again, for instance after the
    // holder's controller changes, without handling signals twice.
    dispose();
    controller_ = holder_->controller();
    controllerConnection_ = connect(
        controller_, &PdfViewerController::changed, this, &PdfToolbarHistoryTracker::scheduleSync);
    pageSettledConnection_ = connect(holder_, &PdfViewerControllerHolding::pageSettled, this,
        &PdfToolbarHistoryTracker::handlePageSettled);
}

void PdfToolbarHistoryTracker::dispose()
{
    pendingTimer_->stop();
    disconnect(controllerConnection_);
    disconnect(pageSettledConnection_);
    controller_ = nullptr;
}

bool PdfToolbarHistoryTracker::recordCurrentPage()
{
    const PdfViewerController* controller = activeController();
    if (!controller || !controller->isReady())
        return false;
    const std::optional<int> page = controller->currentPageNumber();
    if (!page || *page < 1)
        return false;
    return history_.recordPage(*page);
}

bool PdfToolbarHistoryTracker::canGoBack()
{
    // A page still waiting for the timer is recorded first, so the answer matches what the viewer
    // shows now.
    flushPendingSync();
    return history_.index() > 0;
}

bool PdfToolbarHistoryTracker::canGoForward()
{
    flushPendingSync();
    // An empty history has index -1, and 0 < 0 correctly gives false.
    return history_.index() + 1 < history_.pages().size();
}

QCoro::Task<> PdfToolbarHistoryTracker::goBack()
{
    return goToRecordedPage(history_.previousPage());
}

QCoro::Task<> PdfToolbarHistoryTracker::goForward()
{
    return goToRecordedPage(history_.nextPage());
}

void PdfToolbarHistoryTracker::handlePageSettled()
{
    pendingTimer_->stop();
    if (recordCurrentPage() && onChanged_)
        onChanged_();
}

// Records without calling onChanged_, because the caller is already asking for the new state.
void PdfToolbarHistoryTracker::flushPendingSync()
{
    if (!pendingTimer_->isActive())
        return;
    pendingTimer_->stop();
    recordCurrentPage();
}

void PdfToolbarHistoryTracker::scheduleSync()
{
    // The page is read when the timer fires, not now, so pages passed in between are not recorded.
    pendingTimer_->start(debounce_);
}

PdfViewerController* PdfToolbarHistoryTracker::activeController() const
{
    // Before attach() and after dispose() the holder's current controller is used instead.
    return controller_ ? controller_.data() : holder_->controller();
}

QCoro::Task<> PdfToolbarHistoryTracker::goToRecordedPage(std::optional<int> page)
{
    if (!page)
        return readyTask();
    PdfViewerControllerHolding* holder = holder_;
    QPointer<PdfViewerController> controller = activeController();
    // The tracker may be destroyed before the navigation runs; the move then still happens, only
    // unrecorded.
    QPointer<PdfToolbarHistoryTracker> tracker = this;
    const int target = *page;
    return holder_->runSerializedNavigation([tracker, holder, controller, target] {
        return goToRecordedPageStep(tracker, holder, controller, target);
    });
}

QCoro::Task<> PdfToolbarHistoryTracker::goToRecordedPageStep(
    QPointer<PdfToolbarHistoryTracker> tracker, PdfViewerControllerHolding* holder,
    QPointer<PdfViewerController> controller, int page)
{
    // Entries exist only for a ready viewer; while it is not ready (document reloading, view
    // not laid out) there is nowhere to go, and the history stays as it is.
    if (!controller || !controller->isReady())
        co_return;
    auto going = ZoomPreservingPdfNavigation::goToPageKeepingZoom(*controller, page);
    const bool moved = co_await std::move(going);
    // A move that did not take place leaves the history position where it was.
    if (!moved)
        co_return;
    // Recorded before the notice below, so if that leads back to handlePageSettled, the page is
    // already current and onChanged_ is not called twice.
    if (tracker && tracker->history_.recordPage(page) && tracker->onChanged_)
        tracker->onChanged_();
    holder->notifyPageSettled();
}

} // namespace veloran
