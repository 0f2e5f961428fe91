/*
 * Runs a text search over a viewer's document in short slices, so the event loop keeps turning
 * while pages are matched. Starting, resuming or changing the document goes through beginRun() and
 * kick(), which asks the page source for text and queues pump(); arriving texts queue it again.
 * pump() takes pages in the run's order, hands their matches to acceptPage() and stops at a page
 * whose text is still on its way. Boxes are measured apart from this by coroutines that compare
 * the match list's generation after waiting, so boxes for replaced matches are dropped.
 */
#include "pdfview/pdf_text_search.h"

#include "engine/async.h"
#include "pdfview/pdf_document.h"
#include "pdfview/pdf_page_text_source.h"
#include "pdfview/pdf_text_match_geometry.h"
#include "pdfview/pdf_viewer_controller.h"

#include <QElapsedTimer>
#include <algorithm>

namespace veloran {

namespace {
// Matching yields the event loop after this slice.
constexpr qint64 matchMilliseconds = 8;
} // namespace

PdfTextSearch::PdfTextSearch(PdfViewerController* controller, int contextLength, QObject* parent)
    : PdfTextSearch(controller, contextLength, PdfTextHelperOptions::standard(), parent)
{ }

PdfTextSearch::PdfTextSearch(PdfViewerController* controller, int contextLength,
    PdfTextHelperOptions helpers, QObject* parent)
    : PdfTextSearching(parent)
    , m_controller(controller)
    , m_texts(new PdfPageTextSource(
          std::move(helpers), [this] { return m_searching ? pagesInRunOrder() : QList<int>(); },
          this))
    , m_contextLength(std::max(0, contextLength))
{
    // Pages are taken in on a later turn: listeners of this search never run inside a reader's
    // signal.
    connect(m_texts, &PdfPageTextSource::textsArrived, this, &PdfTextSearch::schedulePump);
    // The controller is held through a QPointer and may be gone when the source asks, so the
    // callback tests it first.
    m_texts->setHelpersWaitForFirstPage(
        [this] { return m_controller && m_controller->hasAttachedView(); });
    // Without a controller there is no document: a started search stores its pattern, but
    // m_searching stays false.
    if (controller) {
        m_document = controller->document();
        m_texts->setDocument(m_document);
        connect(controller, &PdfViewerController::documentChanged, this,
            &PdfTextSearch::onDocumentChanged);
    }
}

PdfTextSearch::~PdfTextSearch()
{
    // Before the members its helpers' page source reads.
    m_texts->stopHelpers();
}

std::optional<int> PdfTextSearch::pageCount() const
{
    if (!m_document)
        return std::nullopt;
    return m_document->pageCount();
}

// Leaves the matches and m_pageDone to the caller: a new search replaces them, while
// setActive(true) relies on their survival to go on with the remaining pages. pump() counts the
// done pages afresh from 0.
void PdfTextSearch::beginRun()
{
    ++m_runNumber;
    m_runDone = 0;
    m_texts->beginRun();
}

void PdfTextSearch::onDocumentChanged()
{
    const std::optional<QRegularExpression> pattern = m_pattern;
    m_document = m_controller ? m_controller->document() : nullptr;
    m_texts->setDocument(m_document);
    beginRun();
    m_matches.clear();
    m_measuringPages.clear();
    m_searching = false;
    m_searchingPage.reset();
    m_searchedPages = 0;
    m_pageDone.clear();
    // The same search goes on over the new document.
    if (pattern && m_document) {
        m_pageDone = QList<bool>(m_document->pageCount(), false);
        // The old start page belonged to the previous document.
        m_startPage = 1;
        // While paused this stays false and kick() returns at once; setActive(true) then starts
        // the run, because the new page flags are still false.
        m_searching = m_active;
        kick();
    }
    emit changed();
}

void PdfTextSearch::startTextSearch(
    const QRegularExpression& pattern, bool goToFirstMatch, std::optional<int> startPageNumber)
{
    if (m_disposed)
        return;
    if (pattern.pattern().isEmpty()) {
        resetTextSearch();
        return;
    }
    // An out-of-range number is stored as given and clamped where it is used: in a 10-page
    // document 0 starts at page 1 and 99 at page 10.
    const int startPage = startPageNumber.value_or(1);
    if (m_pattern && *m_pattern == pattern) {
        // Same search: only where it looks first changes.
        m_startPage = startPage;
        // The count belongs to the old order. With pages 5 to 7 done and the start moved from 5 to
        // 1, a leftover count of 3 would pass over pages 1 to 3 unsearched.
        m_runDone = 0;
        m_texts->wantedPagesChanged();
        schedulePump();
        return;
    }
    beginRun();
    m_pattern = pattern;
    m_goToFirstMatch = goToFirstMatch;
    m_startPage = startPage;
    m_matches.clear();
    m_measuringPages.clear();
    m_searchedPages = 0;
    m_searchingPage.reset();
    m_pageDone = QList<bool>(m_document ? m_document->pageCount() : 0, false);
    // An invalid expression still replaces the previous search and its matches, but no text is
    // requested for it.
    m_searching = m_active && m_document && pattern.isValid();
    emit changed();
    kick();
}

// m_pageDone is kept along with the matches, since measurePage() refuses pages not marked done and
// the kept matches may still need boxes.
void PdfTextSearch::stopTextSearch()
{
    beginRun();
    m_pattern.reset();
    // Has to go false together with the pattern: pump() dereferences m_pattern after testing
    // m_searching, not the pattern itself.
    m_searching = false;
    m_goToFirstMatch = false;
    emit changed();
}

void PdfTextSearch::resetTextSearch()
{
    beginRun();
    m_pattern.reset();
    m_matches.clear();
    m_measuringPages.clear();
    m_searching = false;
    m_goToFirstMatch = false;
    m_searchingPage.reset();
    m_searchedPages = 0;
    m_pageDone.clear();
    emit changed();
}

void PdfTextSearch::setActive(bool active)
{
    if (m_disposed || active == m_active)
        return;
    m_active = active;
    if (!active) {
        if (m_searching) {
            beginRun(); // the paused run is cancelled
            m_searching = false;
            emit changed();
        }
        return;
    }
    // The page flags outlive a pause: with pages 1 to 4 of 10 done, the new run matches pages 5 to
    // 10 and the earlier matches stay in the list.
    if (m_pattern && m_document && m_pattern->isValid() && !isComplete()) {
        beginRun(); // the remaining pages are searched by a new run
        m_searching = true;
        emit changed();
        kick();
    }
}

// True for an empty list too, so a search without pages is not resumed.
bool PdfTextSearch::isComplete() const
{
    return std::all_of(m_pageDone.begin(), m_pageDone.end(), [](bool done) { return done; });
}

// With 5 pages, start page 4 and page 5 done, the indexes are visited as 3, 4, 0, 1, 2 and the
// result is 3, 0, 1, 2. The early return for no pages also keeps std::clamp from getting an upper
// bound below its lower one.
QList<int> PdfTextSearch::pagesInRunOrder() const
{
    QList<int> pages;
    const int count = int(m_pageDone.size());
    if (count == 0)
        return pages;
    const int start = std::clamp(m_startPage, 1, count) - 1;
    for (int k = 0; k < count; ++k) {
        const int i = (start + k) % count;
        if (!m_pageDone[i])
            pages.append(i);
    }
    return pages;
}

void PdfTextSearch::kick()
{
    if (!m_searching)
        return;
    // Reading starts at once; matching, and so every notification, on the next turn.
    m_texts->wantedPagesChanged();
    const QList<int> pages = pagesInRunOrder();
    if (!pages.isEmpty())
        m_searchingPage = pages.first() + 1;
    requestTexts();
    schedulePump();
}

void PdfTextSearch::requestTexts()
{
    m_texts->read(m_searchedPages > 0);
}

// Several arrivals in one turn share a single queued pump(). As this object is the call's context,
// Qt drops the call if the search is destroyed first.
void PdfTextSearch::schedulePump()
{
    if (m_pumpQueued)
        return;
    m_pumpQueued = true;
    QMetaObject::invokeMethod(
        this, [this] { pump(); }, Qt::QueuedConnection);
}

void PdfTextSearch::pump()
{
    // Cleared before the early return; otherwise a pump that finds its run stopped would leave the
    // flag set and block later ones.
    m_pumpQueued = false;
    if (!m_searching || m_disposed)
        return;
    // Pages are taken in the run's order as their text comes in, wherever it was read, so the
    // run looks exactly as if one reader had gone through the pages.
    QElapsedTimer clock;
    clock.start();
    // From the first page of the run's order not known done: each turn costs the pages it
    // takes in, not the whole document.
    const int count = int(m_pageDone.size());
    // With no pages the loop below is skipped and next == count ends the search at once.
    const int start = count > 0 ? std::clamp(m_startPage, 1, count) - 1 : 0;
    std::optional<int> jumpTo;
    bool accepted = false;
    bool sliceUsed = false;
    int next = m_runDone;
    for (; next < count; ++next) {
        const int pageIndex = (start + next) % count;
        if (m_pageDone[pageIndex]) {
            if (next == m_runDone)
                ++m_runDone;
            continue;
        }
        // The clock is read between pages and after at least one was taken in, so each slice makes
        // progress however slow a page is, and a slow page can overrun the limit.
        if (accepted && clock.elapsed() >= matchMilliseconds) {
            sliceUsed = true;
            break;
        }
        // Three cases: a page with text is matched; one whose reading failed is accepted with no
        // matches, so it cannot hold up the run; one still being read ends this turn.
        QList<PdfTextMatch> found;
        if (const QString* text = m_texts->text(pageIndex))
            found = findPdfTextMatches(*text, pageIndex, *m_pattern, m_contextLength);
        else if (!m_texts->hasFailed(pageIndex))
            break;
        const std::optional<int> first = acceptPage(pageIndex, std::move(found));
        if (next == m_runDone)
            ++m_runDone;
        accepted = true;
        if (first && m_goToFirstMatch && !jumpTo) {
            // Clearing the flag makes this a single jump per search; matches found in later turns
            // do not move the view again.
            m_goToFirstMatch = false;
            jumpTo = first;
        }
    }
    if (next == count) {
        m_searching = false;
        emit changed();
    } else {
        // Back from run order to a page number: with 5 pages, start 3 and next 2, (3 + 2) % 5 + 1
        // gives page 1.
        m_searchingPage = (start + next) % count + 1;
        // After a used-up slice the next text may already be here, with no arrival left to trigger
        // a pump, so one is queued now. A missing text brings its own through textsArrived.
        if (sliceUsed)
            schedulePump();
        requestTexts();
        if (accepted)
            emit changed();
    }
    if (jumpTo)
        detach(goToMatchOfIndex(*jumpTo));
}

QList<qint64> PdfTextSearch::helperProcessIds() const
{
    return m_texts->helperProcessIds();
}

std::optional<int> PdfTextSearch::acceptPage(int pageIndex, QList<PdfTextMatch> pageMatches)
{
    if (pageIndex < m_pageDone.size())
        m_pageDone[pageIndex] = true;
    ++m_searchedPages;
    // Taken before the list is moved from, as the signal below needs it.
    const int count = int(pageMatches.size());
    const std::optional<int> first = m_matches.insertPage(pageIndex + 1, std::move(pageMatches));
    if (first)
        emit matchesInserted(*first, count);
    return first;
}

QCoro::Task<int> PdfTextSearch::goToMatchOfIndex(int index)
{
    if (index < 0 || index >= matches().size() || !m_controller || !m_controller->isReady())
        co_return -1;
    QPointer<PdfTextSearch> self(this);
    const int generation = m_matches.generation();
    // Pages searched during each wait insert their matches, which can move this one's index:
    // it is found again by its place in the text after every wait.
    const PdfTextMatch wanted = matches()[index];
    if (!hasMatchBounds(wanted.pageNumber) && wanted.bounds.isEmpty()) {
        // Only the match jumped to: a page's other boxes follow when a view paints it.
        co_await measureMatch(index);
        if (!self || generation != m_matches.generation() || !m_controller
            || !m_controller->isReady())
            co_return -1;
    }
    // `wanted` is a copy, so it stays usable while the list changes. If it was match 3 and two
    // matches were inserted ahead of it meanwhile, it is now match 5.
    std::optional<int> at = m_matches.indexOf(wanted);
    if (!at)
        co_return -1;
    const PdfTextMatch match = matches()[*at];
    // A match broken across lines has several boxes; their union is what gets scrolled into view.
    QRectF area;
    for (const QRectF& box : match.bounds)
        area = area.united(m_controller->pageSpaceToDocument(match.pageNumber - 1, box));
    if (area.isEmpty())
        area = m_controller->pageRect(match.pageNumber - 1);
    const bool moved = co_await m_controller->goToRect(area, match.pageNumber);
    if (!self || !moved || generation != m_matches.generation())
        co_return -1;
    at = m_matches.indexOf(wanted);
    if (!at)
        co_return -1;
    // Set after the scroll has succeeded, so a failed or overtaken jump leaves the previous
    // current match in place.
    m_matches.setCurrentIndex(*at);
    emit changed();
    co_return *at;
}

bool PdfTextSearch::hasMatchBounds(int pageNumber) const
{
    return m_matches.hasPageBounds(pageNumber);
}

QCoro::Task<> PdfTextSearch::ensureMatchBounds(int pageNumber)
{
    if (!hasMatchBounds(pageNumber))
        co_await measurePage(pageNumber - 1);
}

// Views may ask repeatedly before the boxes arrive; m_measuringPages turns the repeats into
// no-ops.
void PdfTextSearch::requestMatchBounds(int pageNumber)
{
    const int pageIndex = pageNumber - 1;
    if (m_disposed || matches().isEmpty() || hasMatchBounds(pageNumber)
        || m_measuringPages.contains(pageIndex))
        return;
    detach(measurePage(pageIndex));
}

QCoro::Task<> PdfTextSearch::measurePage(int pageIndex)
{
    const QString* text = m_texts->text(pageIndex);
    if (!m_document || pageIndex < 0 || pageIndex >= m_pageDone.size() || !m_pageDone[pageIndex]
        || !text)
        co_return;
    QPointer<PdfTextSearch> self(this);
    const int generation = m_matches.generation();
    // Holding the document keeps it alive through the wait, and comparing it with m_document
    // afterwards shows whether it was replaced.
    const std::shared_ptr<PdfDocument> document = m_document;
    const auto [first, last] = m_matches.rangeOfPage(pageIndex + 1);
    // Positions are copied out before the wait, because the indexes [first, last) shift when
    // earlier pages insert matches. The boxes are later stored by page number.
    QList<PdfTextRange> ranges;
    for (int i = first; i < last; ++i)
        ranges.append({matches()[i].start, matches()[i].end});
    m_measuringPages.insert(pageIndex);
    auto measuring = measurePdfTextRanges(document, pageIndex, *text, std::move(ranges));
    // A page that cannot be measured keeps matches without boxes.
    const std::optional<QList<QList<QRectF>>> boxes = co_await std::move(measuring);
    if (!self)
        co_return;
    m_measuringPages.remove(pageIndex);
    if (!boxes || generation != m_matches.generation() || document != m_document)
        co_return;
    if (!m_matches.setPageBounds(pageIndex + 1, *boxes))
        co_return;
    emit matchBoundsChanged(pageIndex + 1);
    emit changed();
}

QCoro::Task<> PdfTextSearch::measureMatch(int index)
{
    const PdfTextMatch match = matches()[index];
    const int pageIndex = match.pageNumber - 1;
    const QString* text = m_texts->text(pageIndex);
    if (!m_document || !text)
        co_return;
    QPointer<PdfTextSearch> self(this);
    const int generation = m_matches.generation();
    auto measuring = measurePdfTextRanges(m_document, pageIndex, *text, {{match.start, match.end}});
    // On failure the jump goes to the page instead.
    const std::optional<QList<QList<QRectF>>> boxes = co_await std::move(measuring);
    // One range was sent, so one list of boxes is expected back. It is stored by the match itself,
    // since `index` may have shifted.
    if (!self || !boxes || boxes->size() != 1 || generation != m_matches.generation())
        co_return;
    m_matches.setMatchBounds(match, boxes->first());
}

QList<PdfPageMatch> PdfTextSearch::matchesOnPage(int pageIndex) const
{
    return m_matches.onPage(pageIndex);
}

void PdfTextSearch::dispose()
{
    if (m_disposed)
        return;
    beginRun();
    m_searching = false;
    m_goToFirstMatch = false;
    m_disposed = true;
    m_texts->stopHelpers();
    // onDocumentChanged() does not test m_disposed, so the connection has to go, or a new document
    // would still reach the page source after its helpers were stopped.
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    // Work still with the worker finds a new run number and delivers nothing.
    blockSignals(true);
}

} // namespace veloran
