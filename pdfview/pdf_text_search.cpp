#include "pdfview/pdf_text_search.h"

#include "engine/async.h"
#include "pdfview/pdf_document.h"
#include "pdfview/pdf_text_reader.h"
#include "pdfview/pdf_viewer_controller.h"

#include <QPainter>
#include <QtDebug>
#include <algorithm>
#include <atomic>
#include <mutex>

namespace veloran {

struct PdfTextSearch::PageResult
{
    int pageIndex = 0;
    QString text;
    QList<PdfTextMatch> matches;
    bool read = true; // false: the page could not be read (no matches, text not kept)
};

// A batch of a run's pages with the text threads: they read and match pages in any order and
// leave each result in the page's slot; the GUI thread takes the slots in order.
struct PdfTextSearch::ReadRun
{
    int runNumber = 0;
    QPointer<PdfTextSearch> search; // GUI thread only
    std::shared_ptr<PdfDocument> document;
    QRegularExpression pattern;
    int contextLength = 0;
    QList<int> pages; // page indexes, in the order the run wants them
    QHash<int, QString> knownTexts; // page texts read by earlier runs
    std::atomic<bool> cancelled = false;

    std::mutex mutex;
    std::vector<std::optional<PageResult>> results; // per slot, under the mutex
    bool takePosted = false; // under the mutex: the GUI thread will take the ready results
    int taken = 0; // GUI thread: slots handed over so far
};

namespace {

// Box measurement goes before the pages a run has still to read: someone is looking.
constexpr int kMeasurePriority = 1;
constexpr int kSearchPriority = 0;
constexpr int kPagesPerBatch = 32;

// Moves a context boundary off the low half of a surrogate pair, inwards.
int contextStartAt(const QString& text, int start)
{
    if (start > 0 && start < text.size() && text[start].isLowSurrogate()
        && text[start - 1].isHighSurrogate())
        return start + 1;
    return start;
}

int contextEndAt(const QString& text, int end)
{
    if (end > 0 && end < text.size() && text[end].isLowSurrogate()
        && text[end - 1].isHighSurrogate())
        return end - 1;
    return end;
}

} // namespace

PdfTextSearch::PdfTextSearch(PdfViewerController* controller, int contextLength, QObject* parent)
    : PdfTextSearching(parent)
    , m_controller(controller)
    , m_contextLength(std::max(0, contextLength))
{
    if (controller) {
        m_document = controller->document();
        connect(controller, &PdfViewerController::documentChanged, this,
            &PdfTextSearch::onDocumentChanged);
    }
}

PdfTextSearch::~PdfTextSearch() = default;

void PdfTextSearch::forgetMatchBounds()
{
    ++m_matchesGeneration;
    m_measuredPages.clear();
    m_measuringPages.clear();
}

std::optional<int> PdfTextSearch::pageCount() const
{
    if (!m_document)
        return std::nullopt;
    return m_document->pageCount();
}

void PdfTextSearch::onDocumentChanged()
{
    const std::optional<QRegularExpression> pattern = m_pattern;
    m_document = m_controller ? m_controller->document() : nullptr;
    m_pageTexts.clear();
    newRun();
    m_matches.clear();
    forgetMatchBounds();
    m_currentIndex.reset();
    m_searching = false;
    m_searchingPage.reset();
    m_searchedPages = 0;
    m_pageDone.clear();
    // The same search goes on over the new document.
    if (pattern && m_document) {
        m_pageDone = QList<bool>(m_document->pageCount(), false);
        m_startPage = 1;
        m_searching = m_active;
        scheduleNext();
    }
    Q_EMIT changed();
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
    const int startPage = startPageNumber.value_or(1);
    if (m_pattern && *m_pattern == pattern) {
        // Same search: only where it looks first changes.
        m_startPage = startPage;
        return;
    }
    newRun();
    m_pattern = pattern;
    m_goToFirstMatch = goToFirstMatch;
    m_startPage = startPage;
    m_matches.clear();
    forgetMatchBounds();
    m_currentIndex.reset();
    m_searchedPages = 0;
    m_searchingPage.reset();
    m_pageDone = QList<bool>(m_document ? m_document->pageCount() : 0, false);
    m_searching = m_active && m_document && pattern.isValid();
    Q_EMIT changed();
    scheduleNext();
}

void PdfTextSearch::stopTextSearch()
{
    newRun();
    m_pattern.reset();
    m_searching = false;
    m_goToFirstMatch = false;
    Q_EMIT changed();
}

void PdfTextSearch::resetTextSearch()
{
    newRun();
    m_pattern.reset();
    m_matches.clear();
    forgetMatchBounds();
    m_currentIndex.reset();
    m_searching = false;
    m_goToFirstMatch = false;
    m_searchingPage.reset();
    m_searchedPages = 0;
    m_pageDone.clear();
    Q_EMIT changed();
}

void PdfTextSearch::setActive(bool active)
{
    if (m_disposed || active == m_active)
        return;
    m_active = active;
    if (!active) {
        if (m_searching) {
            newRun(); // the paused run is cancelled
            m_searching = false;
            Q_EMIT changed();
        }
        return;
    }
    if (m_pattern && m_document && m_pattern->isValid() && !isComplete()) {
        newRun(); // the remaining pages are searched by a new run
        m_searching = true;
        Q_EMIT changed();
        scheduleNext();
    }
}

bool PdfTextSearch::isComplete() const
{
    return std::all_of(m_pageDone.begin(), m_pageDone.end(), [](bool done) { return done; });
}

QList<int> PdfTextSearch::nextPagesToSearch(int max) const
{
    QList<int> pages;
    const int count = int(m_pageDone.size());
    if (count == 0)
        return pages;
    const int start = std::clamp(m_startPage, 1, count) - 1;
    for (int k = 0; k < count && pages.size() < max; ++k) {
        const int i = (start + k) % count;
        if (!m_pageDone[i])
            pages.append(i);
    }
    return pages;
}

void PdfTextSearch::newRun()
{
    ++m_runNumber;
    if (m_read) {
        m_read->cancelled = true;
        m_read.reset();
    }
}

void PdfTextSearch::scheduleNext()
{
    if (!m_searching || m_read)
        return;
    // The start page alone first, so that its matches come before anything else; then pages
    // in batches, each given to the threads once the one before is handed over, so that the
    // run advances in steps the interface sees (and a pause or a new query lands between them).
    const QList<int> pages = nextPagesToSearch(m_searchedPages == 0 ? 1 : kPagesPerBatch);
    if (pages.isEmpty()) {
        m_searching = false;
        Q_EMIT changed();
        return;
    }
    auto run = std::make_shared<ReadRun>();
    run->runNumber = m_runNumber;
    run->search = this;
    run->document = m_document;
    run->pattern = *m_pattern;
    run->contextLength = m_contextLength;
    run->pages = pages;
    run->knownTexts = m_pageTexts;
    run->results.resize(size_t(pages.size()));
    m_read = run;
    m_searchingPage = pages.first() + 1;
    PdfTextThreads& threads = PdfTextThreads::instance();
    // One job per page, queued in the run's order; a box measurement asked for meanwhile
    // waits for one page at most.
    for (int slot = 0; slot < pages.size(); ++slot) {
        threads.start(
            [run, slot, threads = &threads]() {
                if (run->cancelled)
                    return;
                PageResult result = searchPage(*run, run->pages.at(slot));
                bool post = false;
                {
                    std::lock_guard lock(run->mutex);
                    run->results[size_t(slot)] = std::move(result);
                    post = !std::exchange(run->takePosted, true);
                }
                if (post)
                    threads->deliver([run]() {
                        if (run->search)
                            run->search->takeResults(run);
                    });
            },
            kSearchPriority);
    }
}

PdfTextSearch::PageResult PdfTextSearch::searchPage(const ReadRun& run, int pageIndex)
{
    PageResult out;
    out.pageIndex = pageIndex;
    if (const auto known = run.knownTexts.constFind(pageIndex);
        known != run.knownTexts.constEnd()) {
        out.text = *known;
    } else {
        try {
            out.text = run.document->textReader().read(pageIndex, false).text;
        } catch (const std::exception& e) {
            qWarning() << "PDF text search: page" << pageIndex + 1 << "unreadable:" << e.what();
            out.read = false;
            return out;
        }
    }
    const QString& text = out.text;
    // An expression of this thread's own: copies share one compiled form, which is not made
    // for matching on several threads at once.
    thread_local std::optional<QRegularExpression> own;
    if (!own || own->pattern() != run.pattern.pattern()
        || own->patternOptions() != run.pattern.patternOptions())
        own.emplace(run.pattern.pattern(), run.pattern.patternOptions());
    auto it = own->globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const int start = int(m.capturedStart());
        const int end = int(m.capturedEnd());
        if (end <= start)
            continue;
        PdfTextMatch match;
        match.pageNumber = pageIndex + 1;
        match.start = start;
        match.end = end;
        match.contextStart = contextStartAt(text, std::max(0, start - run.contextLength));
        const int contextEnd
            = contextEndAt(text, std::min(int(text.size()), end + run.contextLength));
        match.context = text.mid(match.contextStart, contextEnd - match.contextStart);
        out.matches.append(std::move(match));
    }
    return out;
}

void PdfTextSearch::takeResults(const std::shared_ptr<ReadRun>& run)
{
    QList<PageResult> results;
    {
        std::lock_guard lock(run->mutex);
        run->takePosted = false;
        while (run->taken < int(run->results.size()) && run->results[size_t(run->taken)]) {
            results.append(std::move(*run->results[size_t(run->taken)]));
            ++run->taken;
        }
    }
    // A page that failed is not remembered as empty text: the next search tries it again.
    if (run->document == m_document) {
        for (const PageResult& result : std::as_const(results)) {
            if (result.read)
                m_pageTexts.insert(result.pageIndex, result.text);
        }
    }
    if (run != m_read || run->runNumber != m_runNumber || results.isEmpty())
        return; // superseded: nothing of this run is delivered
    std::optional<int> jumpTo;
    for (PageResult& result : results) {
        const std::optional<int> first = acceptPage(std::move(result));
        if (first && m_goToFirstMatch && !jumpTo) {
            m_goToFirstMatch = false;
            jumpTo = first;
        }
    }
    if (run->taken == run->pages.size()) {
        m_read.reset();
        scheduleNext(); // the next batch, or the end of the search
    } else {
        m_searchingPage = run->pages.at(run->taken) + 1;
    }
    Q_EMIT changed();
    if (jumpTo)
        detach(goToMatchOfIndex(*jumpTo));
}

std::optional<int> PdfTextSearch::acceptPage(PageResult result)
{
    const int pageIndex = result.pageIndex;
    if (pageIndex < m_pageDone.size())
        m_pageDone[pageIndex] = true;
    ++m_searchedPages;
    const int pageNumber = pageIndex + 1;
    const auto at = std::lower_bound(m_matches.begin(), m_matches.end(), pageNumber,
        [](const PdfTextMatch& m, int page) { return m.pageNumber < page; });
    const int first = int(at - m_matches.begin());
    const int count = int(result.matches.size());
    if (count == 0)
        return std::nullopt;
    m_matches.insert(first, count, PdfTextMatch {});
    std::move(result.matches.begin(), result.matches.end(), m_matches.begin() + first);
    if (m_currentIndex && *m_currentIndex >= first)
        *m_currentIndex += count;
    Q_EMIT matchesInserted(first, count);
    return first;
}

QCoro::Task<int> PdfTextSearch::goToMatchOfIndex(int index)
{
    if (index < 0 || index >= m_matches.size() || !m_controller || !m_controller->isReady())
        co_return -1;
    QPointer<PdfTextSearch> self(this);
    const int generation = m_matchesGeneration;
    // Pages searched during each wait insert their matches, which can move this one's index:
    // it is found again by its place in the text after every wait.
    const PdfTextMatch wanted = m_matches[index];
    if (!hasMatchBounds(wanted.pageNumber) && wanted.bounds.isEmpty()) {
        // Only the match jumped to: a page's other boxes follow when a view paints it.
        co_await measureMatch(index);
        if (!self || generation != m_matchesGeneration || !m_controller || !m_controller->isReady())
            co_return -1;
    }
    std::optional<int> at = indexOfMatch(wanted);
    if (!at)
        co_return -1;
    const PdfTextMatch match = m_matches[*at];
    QRectF area;
    for (const QRectF& box : match.bounds)
        area = area.united(m_controller->pageSpaceToDocument(match.pageNumber - 1, box));
    if (area.isEmpty())
        area = m_controller->pageRect(match.pageNumber - 1);
    const bool moved = co_await m_controller->goToRect(area, match.pageNumber);
    if (!self || !moved || generation != m_matchesGeneration)
        co_return -1;
    at = indexOfMatch(wanted);
    if (!at)
        co_return -1;
    m_currentIndex = *at;
    Q_EMIT changed();
    co_return *at;
}

std::optional<int> PdfTextSearch::indexOfMatch(const PdfTextMatch& match) const
{
    const auto [first, last] = matchRangeOfPage(match.pageNumber);
    for (int i = first; i < last; ++i)
        if (m_matches[i].start == match.start && m_matches[i].end == match.end)
            return i;
    return std::nullopt;
}

std::pair<int, int> PdfTextSearch::matchRangeOfPage(int pageNumber) const
{
    const auto byPage = [](const PdfTextMatch& m, int page) { return m.pageNumber < page; };
    const auto first = std::lower_bound(m_matches.begin(), m_matches.end(), pageNumber, byPage);
    const auto last = std::lower_bound(first, m_matches.end(), pageNumber + 1, byPage);
    return {int(first - m_matches.begin()), int(last - m_matches.begin())};
}

bool PdfTextSearch::hasMatchBounds(int pageNumber) const
{
    return m_measuredPages.contains(pageNumber - 1);
}

QCoro::Task<> PdfTextSearch::ensureMatchBounds(int pageNumber)
{
    if (!hasMatchBounds(pageNumber))
        co_await measurePage(pageNumber - 1);
}

void PdfTextSearch::requestMatchBounds(int pageNumber)
{
    const int pageIndex = pageNumber - 1;
    if (m_matches.isEmpty() || m_measuredPages.contains(pageIndex)
        || m_measuringPages.contains(pageIndex))
        return;
    detach(measurePage(pageIndex));
}

QCoro::Task<> PdfTextSearch::measurePage(int pageIndex)
{
    if (!m_document || pageIndex < 0 || pageIndex >= m_pageDone.size() || !m_pageDone[pageIndex]
        || !m_pageTexts.contains(pageIndex))
        co_return;
    QPointer<PdfTextSearch> self(this);
    const int generation = m_matchesGeneration;
    const std::shared_ptr<PdfDocument> document = m_document;
    const QString text = m_pageTexts.value(pageIndex);
    const auto [first, last] = matchRangeOfPage(pageIndex + 1);
    QList<std::pair<int, int>> ranges;
    for (int i = first; i < last; ++i)
        ranges.append({m_matches[i].start, m_matches[i].end});
    m_measuringPages.insert(pageIndex);
    // Made before the co_await: GCC 12 may destroy temporaries of a co_await expression twice.
    auto job = PdfTextThreads::instance().run<QList<QList<QRectF>>>(
        kMeasurePriority, [document, pageIndex, text, ranges]() {
            const PdfPageText page = document->textReader().read(pageIndex, true);
            if (page.text != text)
                throw std::runtime_error("the page reads differently now");
            QList<QList<QRectF>> boxes;
            for (const auto& [start, end] : ranges)
                boxes.append(page.boundsOf(start, end));
            return boxes;
        });
    QList<QList<QRectF>> boxes;
    try {
        boxes = co_await std::move(job);
    } catch (const std::exception&) {
        // A page that cannot be measured keeps matches without boxes.
    }
    if (!self)
        co_return;
    m_measuringPages.remove(pageIndex);
    if (generation != m_matchesGeneration || document != m_document)
        co_return;
    const auto [from, to] = matchRangeOfPage(pageIndex + 1);
    if (to - from != boxes.size())
        co_return;
    for (int k = 0; k < boxes.size(); ++k)
        m_matches[from + k].bounds = boxes[k];
    m_measuredPages.insert(pageIndex);
    Q_EMIT matchBoundsChanged(pageIndex + 1);
    Q_EMIT changed();
}

void PdfTextSearch::paintMatches(QPainter& painter, const QRectF& pageRect, int pageIndex)
{
    if (m_disposed || !m_document)
        return;
    const QList<PageMatch> onPage = matchesOnPage(pageIndex);
    if (onPage.isEmpty())
        return;
    // Boxes are measured when a page's matches are first shown.
    requestMatchBounds(pageIndex + 1);
    const QSizeF points = m_document->pageSize(pageIndex);
    if (points.isEmpty())
        return;
    const qreal sx = pageRect.width() / points.width();
    const qreal sy = pageRect.height() / points.height();
    painter.save();
    painter.setPen(Qt::NoPen);
    for (const PageMatch& match : onPage) {
        painter.setBrush(match.current ? currentMatchColor : matchColor);
        for (const QRectF& box : match.bounds)
            painter.drawRect(QRectF(pageRect.left() + box.left() * sx,
                pageRect.top() + box.top() * sy, box.width() * sx, box.height() * sy));
    }
    painter.restore();
}

void PdfTextSearch::dispose()
{
    if (m_disposed)
        return;
    newRun();
    m_searching = false;
    m_goToFirstMatch = false;
    m_disposed = true;
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    // Pages still with the text threads are skipped or their results dropped.
    blockSignals(true);
}

QCoro::Task<> PdfTextSearch::measureMatch(int index)
{
    const PdfTextMatch match = m_matches[index];
    const int pageIndex = match.pageNumber - 1;
    if (!m_document || !m_pageTexts.contains(pageIndex))
        co_return;
    QPointer<PdfTextSearch> self(this);
    const int generation = m_matchesGeneration;
    const std::shared_ptr<PdfDocument> document = m_document;
    const QString text = m_pageTexts.value(pageIndex);
    const int start = match.start;
    const int end = match.end;
    // Made before the co_await: GCC 12 may destroy temporaries of a co_await expression twice.
    auto job = PdfTextThreads::instance().run<QList<QRectF>>(
        kMeasurePriority, [document, pageIndex, text, start, end]() {
            const PdfPageText page = document->textReader().read(pageIndex, true);
            if (page.text != text)
                throw std::runtime_error("the page reads differently now");
            return page.boundsOf(start, end);
        });
    QList<QRectF> boxes;
    try {
        boxes = co_await std::move(job);
    } catch (const std::exception&) {
        co_return; // the jump goes to the page instead
    }
    if (!self || generation != m_matchesGeneration)
        co_return;
    const std::optional<int> now = indexOfMatch(match);
    if (now && m_matches[*now].bounds.isEmpty())
        m_matches[*now].bounds = boxes;
}

QList<PdfTextSearch::PageMatch> PdfTextSearch::matchesOnPage(int pageIndex) const
{
    QList<PageMatch> result;
    const auto [first, last] = matchRangeOfPage(pageIndex + 1);
    for (int i = first; i < last; ++i)
        result.append({m_matches[i].bounds, m_currentIndex && *m_currentIndex == i});
    return result;
}

} // namespace veloran
