/*
 * Runs a text search through a delegate and moves the viewer to its matches. Starting a search
 * notes the page being read and the expected run number; as the delegate reports changes, the
 * first suitable match triggers one automatic jump. That jump and the next, previous and by-index
 * moves all pass through navigateToMatch(), which waits its turn with the holder, since other
 * navigations may be under way. Stopping cancels a pending jump but remembers the pattern, while
 * resetting forgets everything. After dispose(), calls that would change the search or navigate do
 * nothing.
 */
#include "app/controllers/document_text_searcher.h"

#include "app/controllers/pdf_search_pattern.h"
#include "app/controllers/shared_pdf_viewer_controller_holder.h"
#include "engine/async.h"
#include "pdfview/pdf_text_search.h"
#include "pdfview/pdf_viewer_controller.h"

#include <QWidget>
#include <chrono>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

namespace veloran {

namespace {

// Compares by value, because a match's index can shift while a navigation waits. The boxes are
// left out, as they may be measured later.
bool isSameMatch(const PdfTextMatch& a, const PdfTextMatch& b)
{
    return a.pageNumber == b.pageNumber && a.start == b.start && a.end == b.end
        && a.context == b.context;
}

// Done once the frame that shows the jump is laid out; at once when no frame will come.
QCoro::Task<> layoutAfterJump(QPointer<PdfViewerController> controller)
{
    QWidget* viewport = controller ? controller->viewport() : nullptr;
    // A zero sleep resumes on a later pass of the event loop.
    if (viewport && viewport->isVisible())
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
}

// The pointers are taken by value, so they live in the coroutine and turn null if their object
// dies during a wait. The index goes to `reported` before the layout wait, so it stands even if
// the holder is gone afterwards.
QCoro::Task<> jumpThenSettle(QPointer<PdfTextSearching> textSearch,
    QPointer<PdfViewerControllerHolding> holder, int index, std::shared_ptr<int> reported)
{
    if (!textSearch)
        co_return;
    auto jump = textSearch->goToMatchOfIndex(index);
    const int reached = co_await std::move(jump);
    *reported = reached;
    if (reached < 0 || !holder)
        co_return;
    auto layout = layoutAfterJump(holder->controller());
    co_await std::move(layout);
    if (holder)
        holder->notifyPageSettled();
}

} // namespace

// Needs a laid-out page and at least one box overlapping the visible area. A match without boxes
// counts as not shown, and so does one that only touches the edge.
bool pdfViewerShowsMatch(const PdfViewerController& controller, const PdfTextMatch& match)
{
    const int pageIndex = match.pageNumber - 1;
    if (pageIndex < 0 || pageIndex >= controller.pageCount()
        || controller.pageRect(pageIndex).isEmpty())
        return false;
    const QRectF visible = controller.visibleRect();
    for (const QRectF& box : match.bounds) {
        const QRectF overlap = controller.pageSpaceToDocument(pageIndex, box).intersected(visible);
        if (overlap.width() > 0 && overlap.height() > 0)
            return true;
    }
    return false;
}

DocumentTextSearcher::DocumentTextSearcher(
    std::unique_ptr<PdfTextSearching> textSearch, PdfViewerControllerHolding* holder)
    : textSearch_(std::move(textSearch))
    , holder_(holder)
{
    // Qt calls slots in the order of connection, so the jump decision is made before outside
    // listeners hear of the change.
    connect(textSearch_.get(), &PdfTextSearching::changed, this,
        &DocumentTextSearcher::handleDelegateChanged);
    connect(textSearch_.get(), &PdfTextSearching::changed, this, &PdfTextSearcherHandle::changed);
}

DocumentTextSearcher::DocumentTextSearcher(
    PdfViewerController* controller, PdfViewerControllerHolding* holder)
    : DocumentTextSearcher(std::make_unique<PdfTextSearch>(controller, contextLength), holder)
{ }

DocumentTextSearcher::~DocumentTextSearcher() = default;

bool DocumentTextSearcher::isSearching() const
{
    return textSearch_->isSearching();
}

bool DocumentTextSearcher::hasMatches() const
{
    return !textSearch_->matches().isEmpty();
}

std::optional<double> DocumentTextSearcher::searchProgress() const
{
    const std::optional<int> pageCount = textSearch_->pageCount();
    // There is progress only while a page is being searched and the page count is known. With 3 of
    // 12 pages searched the result is 0.25.
    if (!textSearch_->searchingPageNumber() || !pageCount || *pageCount <= 0)
        return std::nullopt;
    return std::clamp(double(textSearch_->searchedPageCount()) / *pageCount, 0.0, 1.0);
}

std::optional<int> DocumentTextSearcher::currentIndex() const
{
    return textSearch_->currentIndex();
}

const QList<PdfTextMatch>& DocumentTextSearcher::matches() const
{
    return textSearch_->matches();
}

std::optional<PdfSearcherPattern> DocumentTextSearcher::pattern() const
{
    if (const std::optional<QRegularExpression> running = textSearch_->pattern()) {
        // The user's own text is preferred to the expression built from it.
        if (query_)
            return PdfSearcherPattern(*query_);
        return PdfSearcherPattern(*running);
    }
    // After a stop the remembered pattern is reported only as long as matches remain.
    return hasMatches() ? stoppedPattern_ : std::nullopt;
}

void DocumentTextSearcher::setActive(bool active)
{
    if (!disposed_)
        textSearch_->setActive(active);
}

bool DocumentTextSearcher::isActive() const
{
    return !disposed_ && textSearch_->isActive();
}

void DocumentTextSearcher::startTextSearch(const QString& query)
{
    if (disposed_)
        return;
    stoppedPattern_.reset();
    query_ = query.isEmpty() ? std::nullopt : std::optional<QString>(query);
    // Read before it is overwritten: it depends on the previous start page.
    const std::optional<int> start = query.isEmpty() ? std::nullopt : pageBeingRead();
    startPage_ = start;
    jumpPending_ = true;
    // Set before the delegate starts, as it may signal during that call. If the last run was 4,
    // only signals seen under run 5 may cause the jump.
    expectedRun_ = textSearch_->runNumber() + 1;
    textSearch_->startTextSearch(
        query.isEmpty() ? QRegularExpression() : pdfSearchPattern(query), false, start);
    // Emitted on the delegate, so that both the jump handler and the forwarded signal respond at
    // once.
    Q_EMIT textSearch_->changed();
}

// Chooses where a new search starts. If the last one started at page 5 and its current match on
// page 9 is still visible, the answer stays 5; once the reader has scrolled away to page 12, it is
// 12. Without a ready viewer there is no start page.
std::optional<int> DocumentTextSearcher::pageBeingRead() const
{
    const PdfViewerController* controller = holder_ ? holder_->controller() : nullptr;
    if (!controller || !controller->isReady())
        return std::nullopt;
    const std::optional<int> current = controller->currentPageNumber();
    if (!current || !startPage_)
        return current;
    const QList<PdfTextMatch>& found = textSearch_->matches();
    const std::optional<int> index = textSearch_->currentIndex();
    // A refined query keeps looking from where the previous one started while its current
    // match is still on screen.
    if (index && *index >= 0 && *index < found.size()
        && pdfViewerShowsMatch(*controller, found[*index]))
        return startPage_;
    return current;
}

// Makes at most one jump per started search. With start page 5 and matches on pages 2 and 7 it
// picks page 7. With only page 2 found it waits while the search is at page 5 or later, then takes
// page 2 once the search has moved to an earlier page or ended.
void DocumentTextSearcher::handleDelegateChanged()
{
    if (!jumpPending_ || textSearch_->runNumber() != expectedRun_ || !textSearch_->isActive())
        return;
    const int start = startPage_.value_or(1);
    const QList<PdfTextMatch>& found = textSearch_->matches();
    const auto atOrAfter = std::find_if(found.begin(), found.end(),
        [start](const PdfTextMatch& match) { return match.pageNumber >= start; });
    PdfTextMatch chosen;
    if (atOrAfter != found.end()) {
        chosen = *atOrAfter;
    } else {
        const std::optional<int> working = textSearch_->searchingPageNumber();
        // Matches at or after the start page can still come.
        if (textSearch_->isSearching() && working && *working >= start)
            return;
        // The jump stays pending, so a later signal that brings matches can still use it.
        if (found.isEmpty())
            return;
        chosen = found.first();
    }
    // Cleared first, so that a change signalled during the navigation cannot start a second jump.
    jumpPending_ = false;
    detach(navigateToMatch(std::move(chosen)));
}

// Returns the index reached, or -1 if the match or an object needed for the jump is gone. The
// match is a copy, since the delegate's list may change during the wait.
QCoro::Task<int> DocumentTextSearcher::navigateToMatch(PdfTextMatch match)
{
    QPointer<DocumentTextSearcher> self(this);
    const QPointer<PdfViewerControllerHolding> holder(holder_);
    // Checked again after each signal, because another waiter may have begun its navigation first.
    while (holder && holder->navigationInFlight()) {
        auto released = qCoro(holder.get(), &PdfViewerControllerHolding::navigationInFlightChanged);
        co_await std::move(released);
        // This object may have been destroyed during the wait, so `self` is tested before any
        // member is touched.
        if (!self || self->disposed_)
            co_return -1;
    }
    if (!holder)
        co_return -1;
    const QList<PdfTextMatch>& found = textSearch_->matches();
    // Looked up only now, since new results may have moved the match or removed it.
    const auto at = std::find_if(found.begin(), found.end(),
        [&match](const PdfTextMatch& other) { return isSameMatch(match, other); });
    if (at == found.end())
        co_return -1;
    const int index = int(at - found.begin());
    // Shared with the queued action, which may outlive this coroutine. It stays -1 if the jump
    // never runs.
    auto reported = std::make_shared<int>(-1);
    const QPointer<PdfTextSearching> textSearch(textSearch_.get());
    auto navigation = holder->runSerializedNavigation([textSearch, holder, index, reported] {
        return jumpThenSettle(textSearch, holder, index, reported);
    });
    co_await std::move(navigation);
    co_return *reported;
}

QCoro::Task<int> DocumentTextSearcher::goToMatchOfIndex(int index)
{
    // Next and previous rely on this range check and do not wrap: with 3 matches, next from index
    // 2 asks for 3 and gets -1.
    if (disposed_ || index < 0 || index >= textSearch_->matches().size())
        co_return -1;
    auto navigation = navigateToMatch(textSearch_->matches()[index]);
    co_return co_await std::move(navigation);
}

QCoro::Task<int> DocumentTextSearcher::goToNextMatch()
{
    const std::optional<int> current = currentIndex();
    auto navigation = goToMatchOfIndex(current ? *current + 1 : 0);
    co_return co_await std::move(navigation);
}

QCoro::Task<int> DocumentTextSearcher::goToPrevMatch()
{
    const std::optional<int> current = currentIndex();
    // With no current match it starts from the last one; with no matches that is -1, which is
    // refused.
    auto navigation = goToMatchOfIndex(current ? *current - 1 : int(matches().size()) - 1);
    co_return co_await std::move(navigation);
}

void DocumentTextSearcher::stopTextSearch()
{
    if (disposed_)
        return;
    // Read before the stop, because afterwards the delegate may no longer have a pattern to
    // report.
    const std::optional<PdfSearcherPattern> shown = pattern();
    const bool hadPattern = textSearch_->pattern().has_value();
    jumpPending_ = false;
    expectedRun_.reset();
    textSearch_->stopTextSearch();
    // Stored only if this call ended a running pattern, so a second stop keeps what the first one
    // saved.
    if (hadPattern && !textSearch_->pattern())
        stoppedPattern_ = shown;
}

void DocumentTextSearcher::resetTextSearch()
{
    if (disposed_)
        return;
    stoppedPattern_.reset();
    query_.reset();
    // Without a start page, the next search begins at the page then shown.
    startPage_.reset();
    jumpPending_ = false;
    expectedRun_.reset();
    textSearch_->resetTextSearch();
}

void DocumentTextSearcher::paintMatches(
    QPainter& painter, const QRectF& pageRect, int pageIndex) const
{
    if (!disposed_)
        textSearch_->paintMatches(painter, pageRect, pageIndex);
}

// Both connections are tied to `context` and end when it is destroyed.
void DocumentTextSearcher::onMatchesChanged(
    QObject* context, std::function<void()> listener) const
{
    // `changed` covers matches and the current one; measured boxes come on their own signal.
    QObject::connect(textSearch_.get(), &PdfTextSearching::matchBoundsChanged, context,
        [listener](int) { listener(); });
    QObject::connect(textSearch_.get(), &PdfTextSearching::changed, context, listener);
}

void DocumentTextSearcher::dispose()
{
    if (disposed_)
        return;
    // Set before the delegate is disposed, so anything that calls back meanwhile finds this object
    // already closed.
    disposed_ = true;
    disconnect(textSearch_.get(), &PdfTextSearching::changed, this,
        &DocumentTextSearcher::handleDelegateChanged);
    textSearch_->dispose();
}

} // namespace veloran
