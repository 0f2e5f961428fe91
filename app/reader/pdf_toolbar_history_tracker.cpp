/*
 * Turns viewer changes and settled navigations into entries of a page history, and moves the
 * viewer along it. A viewer change starts a timer, while a settled page or the timer's end leads
 * straight to recording. Back and Forward first take a pending page in, then run a static
 * coroutine through the holder's serialized navigation. That coroutine reaches the tracker through
 * a weak pointer, since the tracker may be gone when the move ends.
 */
#include "app/reader/pdf_toolbar_history_tracker.h"

#include "app/common/clock.h"
#include "app/reader/shared_pdf_viewer_controller_holder.h"
#include "app/reader/zoom_preserving_pdf_navigation.h"
#include "engine/async.h"
#include "pdfview/pdf_viewer_controller.h"

namespace veloran {

PdfToolbarHistoryTracker::PdfToolbarHistoryTracker(PdfViewerControllerHolding* holder,
    std::function<void()> onChanged, std::chrono::milliseconds debounce,
    PdfNavigationHistory history, Clock* clock, QObject* parent)
    : QObject(parent)
    , m_holder(holder)
    , m_onChanged(std::move(onChanged))
    , m_debounce(debounce)
    , m_history(std::move(history))
    , m_pendingTimer(
          (clock ? *clock : Clock::system()).createTimer([this] { handlePageSettled(); }))
{ }

PdfToolbarHistoryTracker::~PdfToolbarHistoryTracker()
{
    dispose();
}

void PdfToolbarHistoryTracker::attach()
{
    // Dropping the earlier connections first keeps a second attach() from delivering every signal
    // twice.
    dispose();
    m_controller = m_holder->controller();
    m_controllerConnection = connect(
        m_controller, &PdfViewerController::changed, this, &PdfToolbarHistoryTracker::scheduleSync);
    m_pageSettledConnection = connect(m_holder, &PdfViewerControllerHolding::pageSettled, this,
        &PdfToolbarHistoryTracker::handlePageSettled);
}

void PdfToolbarHistoryTracker::dispose()
{
    m_pendingTimer->stop();
    disconnect(m_controllerConnection);
    disconnect(m_pageSettledConnection);
    // With no controller of its own, activeController() falls back to the holder's, so recording
    // and navigation still work when detached.
    m_controller = nullptr;
}

bool PdfToolbarHistoryTracker::recordCurrentPage()
{
    const PdfViewerController* controller = activeController();
    if (!controller || !controller->isReady())
        return false;
    const std::optional<int> page = controller->currentPageNumber();
    // Page numbers count from 1, so a lower value is no page and must not enter the history.
    if (!page || *page < 1)
        return false;
    return m_history.recordPage(*page);
}

bool PdfToolbarHistoryTracker::canGoBack() const
{
    return m_history.index() > 0;
}

bool PdfToolbarHistoryTracker::canGoForward() const
{
    // With three pages, index 1 gives 2 < 3 and allows Forward, while index 2 gives 3 < 3 and does
    // not.
    return m_history.index() + 1 < m_history.pages().size();
}

QCoro::Task<> PdfToolbarHistoryTracker::goBack()
{
    // A page reached moments ago (still inside the debounce) is where Back starts from.
    recordPendingPage();
    return goToRecordedPage(m_history.previousPage());
}

QCoro::Task<> PdfToolbarHistoryTracker::goForward()
{
    recordPendingPage();
    return goToRecordedPage(m_history.nextPage());
}

void PdfToolbarHistoryTracker::handlePageSettled()
{
    // A settled page makes the pending record redundant; left running, the timer would record a
    // second time.
    m_pendingTimer->stop();
    if (recordCurrentPage() && m_onChanged)
        m_onChanged();
}

void PdfToolbarHistoryTracker::recordPendingPage()
{
    // An idle timer means no viewer change is waiting to be recorded.
    if (!m_pendingTimer->isActive())
        return;
    m_pendingTimer->stop();
    recordCurrentPage();
}

void PdfToolbarHistoryTracker::scheduleSync()
{
    // With the default delay, changes at 0 and 200 ms lead to one record at 450 ms.
    m_pendingTimer->start(m_debounce);
}

PdfViewerController* PdfToolbarHistoryTracker::activeController() const
{
    return m_controller ? m_controller.data() : m_holder->controller();
}

QCoro::Task<> PdfToolbarHistoryTracker::goToRecordedPage(std::optional<int> page)
{
    // Returning here leaves the holder's navigation slot untouched when there is no neighbouring
    // entry.
    if (!page)
        return readyTask();
    PdfViewerControllerHolding* holder = m_holder;
    QPointer<PdfViewerController> controller = activeController();
    QPointer<PdfToolbarHistoryTracker> tracker = this;
    const int target = *page;
    // The lambda hands its captures over as parameters, which the coroutine copies into its own
    // frame, so they outlast the lambda.
    return m_holder->runSerializedNavigation([tracker, holder, controller, target] {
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
    auto going = settlePageAfter(
        holder, ZoomPreservingPdfNavigation::goToPageKeepingZoom(*controller, page));
    const bool moved = co_await std::move(going);
    // The settled page is recorded already while the tracker follows the holder; otherwise the
    // page gone to is recorded here (recording the same page again changes nothing).
    if (moved && tracker && tracker->m_history.recordPage(page) && tracker->m_onChanged)
        tracker->m_onChanged();
}

} // namespace veloran
