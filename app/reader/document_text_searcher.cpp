/*
 * Wraps a page text search and turns its results into navigation. Starting a search notes the page
 * being read, arms one pending jump and records which run it belongs to; the delegate's `changed`
 * signals then try to settle that jump on a fitting match. Automatic jumps and those asked for
 * both go through navigateToMatch, which waits for its turn at the holder and answers the index
 * reached, or -1. Once disposed, the searcher no longer starts, stops, resets or navigates.
 */
#include "app/reader/document_text_searcher.h"

#include "app/reader/pdf_search_pattern.h"
#include "app/reader/shared_pdf_viewer_controller_holder.h"
#include "engine/async.h"
#include "engine/signal_awaiter.h"
#include "pdfview/pdf_text_search.h"
#include "pdfview/pdf_viewer_controller.h"

#include <chrono>
#include <qcoro/qcorotimer.h>

namespace veloran {

namespace {

// The bounds are left out of the comparison: boxes are measured separately, so two copies of one
// match may differ in them.
bool isSameMatch(const PdfTextMatch& a, const PdfTextMatch& b)
{
    return a.pageNumber == b.pageNumber && a.start == b.start && a.end == b.end
        && a.context == b.context;
}

// Done once the frame that shows the jump is laid out; at once when no frame will come.
QCoro::Task<> layoutAfterJump(QPointer<PdfViewerController> controller)
{
    // Even a sleep of zero resumes from the event loop and not within this call, which leaves room
    // for the layout. A controller that is gone or not shown has no frame to wait for.
    if (controller && controller->isViewShown())
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
}

// Moved once the match's page is shown (and its frame laid out).
QCoro::Task<bool> jumpAndLayOut(QPointer<PdfTextSearching> textSearch,
    QPointer<PdfViewerControllerHolding> holder, int index, std::shared_ptr<int> reported)
{
    if (!textSearch)
        co_return false;
    auto jump = textSearch->goToMatchOfIndex(index);
    // The index travels through `reported` because this task's own result only says whether the
    // page moved. It is stored before the next check, so it gets out even if the holder was
    // destroyed during the jump.
    const int reached = co_await std::move(jump);
    *reported = reached;
    if (reached < 0 || !holder)
        co_return false;
    auto layout = layoutAfterJump(holder->controller());
    co_await std::move(layout);
    co_return true;
}

QCoro::Task<> jumpThenSettle(QPointer<PdfTextSearching> textSearch,
    QPointer<PdfViewerControllerHolding> holder, int index, std::shared_ptr<int> reported)
{
    co_await settlePageAfter(holder, jumpAndLayOut(textSearch, holder, index, reported));
}

} // namespace

bool pdfViewerShowsMatch(const PdfViewerController& controller, const PdfTextMatch& match)
{
    // Page numbers count from 1 and page indexes from 0, so a match on page 3 is looked up at
    // index 2.
    const int pageIndex = match.pageNumber - 1;
    if (pageIndex < 0 || pageIndex >= controller.pageCount()
        || controller.pageRect(pageIndex).isEmpty())
        return false;
    const QRectF visible = controller.visibleRect();
    for (const QRectF& box : match.bounds) {
        // The box is moved from page space to document space, where the visible area is given. A
        // box that merely touches the edge overlaps with no width or height and does not count,
        // and a match without boxes counts as not shown.
        const QRectF overlap = controller.pageSpaceToDocument(pageIndex, box).intersected(visible);
        if (overlap.width() > 0 && overlap.height() > 0)
            return true;
    }
    return false;
}

DocumentTextSearcher::DocumentTextSearcher(
    std::unique_ptr<PdfTextSearching> textSearch, PdfViewerControllerHolding* holder)
    : m_textSearch(std::move(textSearch))
    , m_holder(holder)
{
    // Slots run in the order they were connected, so the pending jump is handled before listeners
    // of this object's `changed` hear of the new matches.
    connect(m_textSearch.get(), &PdfTextSearching::changed, this,
        &DocumentTextSearcher::handleDelegateChanged);
    connect(m_textSearch.get(), &PdfTextSearching::changed, this, &DocumentTextSearcher::changed);
    // `changed` covers matches and the current one; measured boxes come on their own signal.
    connect(m_textSearch.get(), &PdfTextSearching::changed, this,
        &DocumentTextSearcher::matchesChanged);
    connect(m_textSearch.get(), &PdfTextSearching::matchBoundsChanged, this,
        &DocumentTextSearcher::matchesChanged);
}

DocumentTextSearcher::DocumentTextSearcher(
    PdfViewerController* controller, PdfViewerControllerHolding* holder)
    : DocumentTextSearcher(std::make_unique<PdfTextSearch>(controller, contextLength), holder)
{ }

DocumentTextSearcher::~DocumentTextSearcher() = default;

bool DocumentTextSearcher::isSearching() const
{
    return m_textSearch->isSearching();
}

bool DocumentTextSearcher::hasMatches() const
{
    return !m_textSearch->matches().isEmpty();
}

std::optional<double> DocumentTextSearcher::searchProgress() const
{
    // There is no progress unless a page is being searched and the page count is known and
    // positive, which also rules out a division by zero. 30 of 120 pages give 0.25.
    const std::optional<int> pageCount = m_textSearch->pageCount();
    if (!m_textSearch->searchingPageNumber() || !pageCount || *pageCount <= 0)
        return std::nullopt;
    return std::clamp(double(m_textSearch->searchedPageCount()) / *pageCount, 0.0, 1.0);
}

std::optional<int> DocumentTextSearcher::currentIndex() const
{
    return m_textSearch->currentIndex();
}

const QList<PdfTextMatch>& DocumentTextSearcher::matches() const
{
    return m_textSearch->matches();
}

std::optional<PdfSearcherPattern> DocumentTextSearcher::pattern() const
{
    // While the delegate has a pattern, the query's own text is preferred to the expression built
    // from it. After a stop, the remembered pattern is valid only as long as there are matches
    // left to show.
    if (const std::optional<QRegularExpression> running = m_textSearch->pattern()) {
        if (m_query)
            return PdfSearcherPattern(*m_query);
        return PdfSearcherPattern(*running);
    }
    return hasMatches() ? m_stoppedPattern : std::nullopt;
}

void DocumentTextSearcher::setActive(bool active)
{
    if (!m_disposed)
        m_textSearch->setActive(active);
}

bool DocumentTextSearcher::isActive() const
{
    return !m_disposed && m_textSearch->isActive();
}

void DocumentTextSearcher::startTextSearch(const QString& query)
{
    if (m_disposed)
        return;
    m_stoppedPattern.reset();
    m_query = query.isEmpty() ? std::nullopt : std::optional<QString>(query);
    // Read before it is overwritten: it depends on the previous start page.
    const std::optional<int> start = query.isEmpty() ? std::nullopt : pageBeingRead();
    m_startPage = start;
    m_jumpPending = true;
    // If the last run was 7, the jump waits for run 8, so a late signal about the old matches
    // cannot use it up. This is set before the call because the search may signal from inside it.
    m_expectedRun = m_textSearch->runNumber() + 1;
    m_textSearch->startTextSearch(
        query.isEmpty() ? QRegularExpression() : pdfSearchPattern(query), false, start);
    // Emitting the delegate's signal passes through the connections made in the constructor, so
    // the jump handler and this object's listeners are told of the new query at once.
    emit m_textSearch->changed();
}

// A search begun on page 10 may have jumped to a match on page 14. If the query is refined while
// that match is visible, the new search starts from page 10 again; once the match is scrolled out
// of view, it starts from the page then current.
std::optional<int> DocumentTextSearcher::pageBeingRead() const
{
    const PdfViewerController* controller = m_holder ? m_holder->controller() : nullptr;
    if (!controller || !controller->isReady())
        return std::nullopt;
    const std::optional<int> current = controller->currentPageNumber();
    if (!current || !m_startPage)
        return current;
    const QList<PdfTextMatch>& found = m_textSearch->matches();
    const std::optional<int> index = m_textSearch->currentIndex();
    // A refined query keeps looking from where the previous one started while its current
    // match is still on screen.
    if (index && *index >= 0 && *index < found.size()
        && pdfViewerShowsMatch(*controller, found[*index]))
        return m_startPage;
    return current;
}

void DocumentTextSearcher::handleDelegateChanged()
{
    // An empty `m_expectedRun`, as left by a stop or a reset, equals no run number, so nothing is
    // chosen then.
    if (!m_jumpPending || m_textSearch->runNumber() != m_expectedRun || !m_textSearch->isActive())
        return;
    const int start = m_startPage.value_or(1);
    // With start page 5 and matches on pages 2, 3 and 8, the match on page 8 is chosen. With
    // matches on 2 and 3 only, the jump waits while the search is working on page 5 or later, and
    // then falls back to the first match, on page 2.
    const QList<PdfTextMatch>& found = m_textSearch->matches();
    const auto atOrAfter = std::find_if(found.begin(), found.end(),
        [start](const PdfTextMatch& match) { return match.pageNumber >= start; });
    PdfTextMatch chosen;
    if (atOrAfter != found.end()) {
        chosen = *atOrAfter;
    } else {
        const std::optional<int> working = m_textSearch->searchingPageNumber();
        // Matches at or after the start page can still come.
        if (m_textSearch->isSearching() && working && *working >= start)
            return;
        // The jump stays pending, because a later signal of the same run may bring the first
        // match.
        if (found.isEmpty())
            return;
        chosen = found.first();
    }
    // Cleared before navigating, since the navigation can itself lead to `changed` and back into
    // this method; each search jumps once at most.
    m_jumpPending = false;
    detach(navigateToMatch(std::move(chosen)));
}

// The match is taken by value, so it outlives any change of the search's list while this coroutine
// is suspended.
QCoro::Task<int> DocumentTextSearcher::navigateToMatch(PdfTextMatch match)
{
    QPointer<DocumentTextSearcher> self(this);
    const QPointer<PdfViewerControllerHolding> holder(m_holder);
    // This is a loop because another navigation may have begun by the time the signal is handled.
    // The searcher may be destroyed or disposed during a wait, so `self` is checked before a
    // member is touched.
    while (holder && holder->navigationInFlight()) {
        SignalAwaiter released;
        released.on(holder.get(), &PdfViewerControllerHolding::navigationInFlightChanged);
        co_await released;
        if (!self || self->m_disposed)
            co_return -1;
    }
    if (!holder)
        co_return -1;
    // The list may have changed during the wait, so the match is looked up again by its content:
    // one that was at index 4 may now be at 6. If it is gone, nothing moves.
    const QList<PdfTextMatch>& found = m_textSearch->matches();
    const auto at = std::find_if(found.begin(), found.end(),
        [&match](const PdfTextMatch& other) { return isSameMatch(match, other); });
    if (at == found.end())
        co_return -1;
    const int index = int(at - found.begin());
    // It stays -1 if the navigation ends without reaching the jump.
    auto reported = std::make_shared<int>(-1);
    const QPointer<PdfTextSearching> textSearch(m_textSearch.get());
    // The function captures guarded pointers and not `this`, so it can still run when the searcher
    // is gone.
    auto navigation = holder->runSerializedNavigation([textSearch, holder, index, reported] {
        return jumpThenSettle(textSearch, holder, index, reported);
    });
    co_await std::move(navigation);
    co_return *reported;
}

QCoro::Task<int> DocumentTextSearcher::goToMatchOfIndex(int index)
{
    if (m_disposed || index < 0 || index >= m_textSearch->matches().size())
        co_return -1;
    auto navigation = navigateToMatch(m_textSearch->matches()[index]);
    co_return co_await std::move(navigation);
}

// There is no wrapping: with 5 matches and index 4 current, 5 is asked for and refused with -1.
// Without a current match it goes to the first.
QCoro::Task<int> DocumentTextSearcher::goToNextMatch()
{
    const std::optional<int> current = currentIndex();
    auto navigation = goToMatchOfIndex(current ? *current + 1 : 0);
    co_return co_await std::move(navigation);
}

// Without a current match it goes to the last. From index 0 it asks for -1, as it does when there
// are no matches, and goToMatchOfIndex refuses that.
QCoro::Task<int> DocumentTextSearcher::goToPrevMatch()
{
    const std::optional<int> current = currentIndex();
    auto navigation = goToMatchOfIndex(current ? *current - 1 : int(matches().size()) - 1);
    co_return co_await std::move(navigation);
}

void DocumentTextSearcher::stopTextSearch()
{
    if (m_disposed)
        return;
    // Read before the stop, because pattern() relies on the delegate's pattern, which the stop may
    // take away.
    const std::optional<PdfSearcherPattern> shown = pattern();
    const bool hadPattern = m_textSearch->pattern().has_value();
    m_jumpPending = false;
    m_expectedRun.reset();
    m_textSearch->stopTextSearch();
    // Only a stop that removed the pattern stores it. A second stop finds `hadPattern` false and
    // leaves the stored one alone.
    if (hadPattern && !m_textSearch->pattern())
        m_stoppedPattern = shown;
}

// Unlike a stop, this also forgets the query and the start page, so the next search begins at the
// page then current.
void DocumentTextSearcher::resetTextSearch()
{
    if (m_disposed)
        return;
    m_stoppedPattern.reset();
    m_query.reset();
    m_startPage.reset();
    m_jumpPending = false;
    m_expectedRun.reset();
    m_textSearch->resetTextSearch();
}

QList<PdfPageMatch> DocumentTextSearcher::matchesOnPage(int pageIndex) const
{
    return m_disposed ? QList<PdfPageMatch>() : m_textSearch->matchesOnPage(pageIndex);
}

void DocumentTextSearcher::requestMatchBounds(int pageNumber)
{
    if (!m_disposed)
        m_textSearch->requestMatchBounds(pageNumber);
}

void DocumentTextSearcher::dispose()
{
    if (m_disposed)
        return;
    // Set first, so that whatever the delegate signals while closing finds the searcher disposed.
    // A navigateToMatch still waiting for its turn also sees the flag when it wakes, and gives up
    // with -1.
    m_disposed = true;
    disconnect(m_textSearch.get(), &PdfTextSearching::changed, this,
        &DocumentTextSearcher::handleDelegateChanged);
    m_textSearch->dispose();
}

} // namespace veloran
