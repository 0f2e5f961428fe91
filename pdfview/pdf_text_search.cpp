#include "pdfview/pdf_text_search.h"

#include "engine/async.h"
#include "pdfview/pdf_char_index_map.h"
#include "pdfview/pdf_document.h"
#include "pdfview/pdf_link_source.h"
#include "pdfview/pdf_page_geometry.h"
#include "pdfview/pdf_viewer_controller.h"
#include "pdfview/pdf_worker.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfSelection>
#include <algorithm>

namespace veloran {

struct PdfTextSearch::PageResult
{
    int pageIndex = 0;
    QString text;
    QList<PdfTextMatch> matches;
};

namespace {

// The engine's text boxes are the page's user space flipped by the shown page's height, with
// neither the visible box's offset nor the page's rotation applied: placed here on the page as
// the viewer shows it. Runs on the PDF worker, which owns the link source.
QList<QRectF> shownTextBoxes(
    const PdfDocument& document, int pageIndex, const QPdfSelection& selection)
{
    const std::optional<PdfPageGeometry> geometry = document.linkSource().pageGeometry(pageIndex);
    const qreal height = document.engineDocument()->pagePointSize(pageIndex).height();
    QList<QRectF> rects;
    for (const QPolygonF& polygon : selection.bounds()) {
        const QRectF box = polygon.boundingRect();
        rects.append(geometry ? geometry->toPageSpace(QPointF(box.left(), height - box.top()),
                         QPointF(box.right(), height - box.bottom()))
                              : box);
    }
    return rects;
}

// A worker job reads up to this many pages and stops after this time slice, so renders can run
// in between; matching here yields the event loop after its own slice.
constexpr int kPagesPerJob = 32;
constexpr qint64 kJobMilliseconds = 20;
constexpr qint64 kMatchMilliseconds = 8;

// The engine numbers characters either per UTF-16 unit or per code point; a page whose text
// holds a surrogate pair tells which by what index (pair + 1) selects.
PdfCharIndexing detectIndexing(QPdfDocument* engine, int pageIndex, const QString& text)
{
    for (int i = 0; i + 2 < text.size(); ++i) {
        if (text[i].isHighSurrogate() && text[i + 1].isLowSurrogate()) {
            const QString probe = engine->getSelectionAtIndex(pageIndex, i + 1, 1).text();
            return probe == QString(text[i + 2]) ? PdfCharIndexing::codePoints
                                                 : PdfCharIndexing::utf16Units;
        }
    }
    return PdfCharIndexing::utf16Units;
}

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

bool isLoneSurrogateAt(const QString& text, qsizetype i)
{
    const QChar c = text[i];
    if (c.isHighSurrogate())
        return i + 1 >= text.size() || !text[i + 1].isLowSurrogate();
    if (c.isLowSurrogate())
        return i == 0 || !text[i - 1].isHighSurrogate();
    return false;
}

} // namespace

char32_t pdfLoneSurrogateStandIn(char16_t unit)
{
    return 0x10F800 + (unit - 0xD800);
}

QList<PdfTextMatch> findPdfTextMatches(
    const QString& text, int pageIndex, const QRegularExpression& pattern, int contextLength)
{
    // The expression engine refuses text that is not well-formed UTF-16 (it would find nothing
    // on the whole page): each lone surrogate is matched as its stand-in, two units wide, and
    // the offsets are mapped back to the page text.
    QString subject;
    QList<int> textOffset; // subject offset -> page text offset; empty: the same
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isLoneSurrogateAt(text, i)) {
            if (!textOffset.isEmpty()) {
                subject.append(text[i]);
                textOffset.append(int(i));
            }
            continue;
        }
        if (textOffset.isEmpty()) {
            subject = text.left(i);
            for (int k = 0; k < i; ++k)
                textOffset.append(k);
        }
        const char32_t standIn = pdfLoneSurrogateStandIn(text[i].unicode());
        subject.append(QString::fromUcs4(&standIn, 1));
        textOffset.append(int(i));
        textOffset.append(int(i));
    }
    if (!textOffset.isEmpty())
        textOffset.append(int(text.size()));
    const auto toText
        = [&](qsizetype offset) { return textOffset.isEmpty() ? int(offset) : textOffset[offset]; };

    QList<PdfTextMatch> matches;
    auto it = pattern.globalMatch(textOffset.isEmpty() ? text : subject);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const int start = toText(m.capturedStart());
        const int end = toText(m.capturedEnd());
        if (end <= start)
            continue;
        PdfTextMatch match;
        match.pageNumber = pageIndex + 1;
        match.start = start;
        match.end = end;
        match.contextStart = contextStartAt(text, std::max(0, start - contextLength));
        const int contextEnd = contextEndAt(text, std::min(int(text.size()), end + contextLength));
        match.context = text.mid(match.contextStart, contextEnd - match.contextStart);
        matches.append(std::move(match));
    }
    return matches;
}

PdfTextSearch::PdfTextSearch(PdfViewerController* controller, int contextLength, QObject* parent)
    : PdfTextSearch(controller, contextLength, PdfTextHelperOptions::standard(), parent)
{ }

PdfTextSearch::PdfTextSearch(PdfViewerController* controller, int contextLength,
    PdfTextHelperOptions helpers, QObject* parent)
    : PdfTextSearching(parent)
    , m_controller(controller)
    , m_contextLength(std::max(0, contextLength))
    , m_helperOptions(std::move(helpers))
{
    if (controller) {
        m_document = controller->document();
        connect(controller, &PdfViewerController::documentChanged, this,
            &PdfTextSearch::onDocumentChanged);
    }
}

PdfTextSearch::~PdfTextSearch()
{
    // Before the members its page source reads.
    stopHelpers();
}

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
    stopHelpers();
    m_pageTexts.clear();
    m_failedPages.clear();
    ++m_runNumber;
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
        kick();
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
        schedulePump();
        return;
    }
    ++m_runNumber;
    m_pattern = pattern;
    m_goToFirstMatch = goToFirstMatch;
    m_startPage = startPage;
    m_matches.clear();
    forgetMatchBounds();
    m_currentIndex.reset();
    m_searchedPages = 0;
    m_searchingPage.reset();
    m_failedPages.clear();
    m_pageDone = QList<bool>(m_document ? m_document->pageCount() : 0, false);
    m_searching = m_active && m_document && pattern.isValid();
    Q_EMIT changed();
    kick();
}

void PdfTextSearch::stopTextSearch()
{
    ++m_runNumber;
    m_pattern.reset();
    m_searching = false;
    m_goToFirstMatch = false;
    Q_EMIT changed();
}

void PdfTextSearch::resetTextSearch()
{
    ++m_runNumber;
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
            ++m_runNumber; // the paused run is cancelled
            m_searching = false;
            Q_EMIT changed();
        }
        return;
    }
    if (m_pattern && m_document && m_pattern->isValid() && !isComplete()) {
        ++m_runNumber; // the remaining pages are searched by a new run
        m_failedPages.clear();
        m_searching = true;
        Q_EMIT changed();
        kick();
    }
}

bool PdfTextSearch::isComplete() const
{
    return std::all_of(m_pageDone.begin(), m_pageDone.end(), [](bool done) { return done; });
}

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
    const QList<int> pages = pagesInRunOrder();
    if (!pages.isEmpty())
        m_searchingPage = pages.first() + 1;
    requestTexts();
    schedulePump();
}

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
    m_pumpQueued = false;
    if (!m_searching || m_disposed)
        return;
    // Pages are taken in the run's order as their text comes in, wherever it was read, so the
    // run looks exactly as if one reader had gone through the pages.
    QElapsedTimer clock;
    clock.start();
    const QList<int> pages = pagesInRunOrder();
    std::optional<int> jumpTo;
    bool accepted = false;
    bool sliceUsed = false;
    qsizetype next = 0;
    for (; next < pages.size(); ++next) {
        if (accepted && clock.elapsed() >= kMatchMilliseconds) {
            sliceUsed = true;
            break;
        }
        const int pageIndex = pages[next];
        PageResult result {pageIndex, {}, {}};
        if (const auto text = m_pageTexts.constFind(pageIndex); text != m_pageTexts.constEnd())
            result.matches = findPdfTextMatches(*text, pageIndex, *m_pattern, m_contextLength);
        else if (!m_failedPages.contains(pageIndex))
            break;
        const std::optional<int> first = acceptPage(std::move(result));
        accepted = true;
        if (first && m_goToFirstMatch && !jumpTo) {
            m_goToFirstMatch = false;
            jumpTo = first;
        }
    }
    if (next == pages.size()) {
        m_searching = false;
        Q_EMIT changed();
    } else {
        m_searchingPage = pages[next] + 1;
        if (sliceUsed)
            schedulePump();
        requestTexts();
        if (accepted)
            Q_EMIT changed();
    }
    if (jumpTo)
        detach(goToMatchOfIndex(*jumpTo));
}

std::optional<int> PdfTextSearch::takePageToRead()
{
    if (!m_searching || !m_document)
        return std::nullopt;
    for (const int pageIndex : pagesInRunOrder()) {
        if (!m_pageTexts.contains(pageIndex) && !m_reading.contains(pageIndex)
            && !m_failedPages.contains(pageIndex)) {
            m_reading.insert(pageIndex);
            return pageIndex;
        }
    }
    return std::nullopt;
}

void PdfTextSearch::requestTexts()
{
    if (!m_document)
        return;
    const bool workerFirst = m_helperOptions.workerReadsFirst;
    if (!workerFirst)
        startHelpersIfNeeded();
    // The worker reads while no helper is ready: the start page does not wait for helpers to
    // start, and the worker is left to the viewer's renders once they run.
    const bool helpersRead
        = m_helpers && (m_helpers->hasReadyHelper() || (!workerFirst && m_helpers->isUsable()));
    if (!m_workerReading && !helpersRead) {
        // The first page alone, so that the start page's matches do not wait for a whole job.
        const int max = m_searchedPages == 0 ? 1 : kPagesPerJob;
        QList<int> pages;
        while (pages.size() < max) {
            const std::optional<int> page = takePageToRead();
            if (!page)
                break;
            pages.append(*page);
        }
        if (!pages.isEmpty()) {
            m_workerReading = true;
            detach(readOnWorker(m_runNumber, m_document, pages));
        }
    }
    // Helpers start once the run's first page is in: starting them takes the machine for a
    // moment, which the first match does not wait for. A document the worker has all but
    // read needs none.
    if (m_searchedPages > 0)
        startHelpersIfNeeded();
    if (m_helpers)
        m_helpers->wake();
}

void PdfTextSearch::startHelpersIfNeeded()
{
    if (m_helpersStarted || m_helperOptions.count <= 0)
        return;
    for (const int pageIndex : pagesInRunOrder()) {
        if (!m_pageTexts.contains(pageIndex) && !m_reading.contains(pageIndex)) {
            startHelpers();
            return;
        }
    }
}

void PdfTextSearch::startHelpers()
{
    m_helpersStarted = true;
    auto* pool = new PdfTextHelperPool(
        m_document, m_helperOptions, [this] { return takePageToRead(); }, this);
    m_helpers = pool;
    // Texts are taken in and matched on a later turn of the event loop: listeners of this
    // search never run inside a helper's signal.
    connect(
        pool, &PdfTextHelperPool::pageTextRead, this, [this](int pageIndex, const QString& text) {
            m_reading.remove(pageIndex);
            m_pageTexts.insert(pageIndex, text);
            schedulePump();
        });
    connect(pool, &PdfTextHelperPool::pageFailed, this, [this](int pageIndex) {
        m_reading.remove(pageIndex);
        m_failedPages.insert(pageIndex);
        schedulePump();
    });
    connect(pool, &PdfTextHelperPool::pagesReturned, this, [this](const QList<int>& pages) {
        for (const int pageIndex : pages)
            m_reading.remove(pageIndex);
        schedulePump();
    });
    connect(pool, &PdfTextHelperPool::helpersChanged, this, &PdfTextSearch::schedulePump);
}

void PdfTextSearch::stopHelpers()
{
    // Kills and reaps the helpers; pages they were reading are read again when needed.
    delete std::exchange(m_helpers, nullptr);
    m_helpersStarted = false;
    m_reading.clear();
}

QList<qint64> PdfTextSearch::helperProcessIds() const
{
    return m_helpers ? m_helpers->processIds() : QList<qint64>();
}

QCoro::Task<> PdfTextSearch::readOnWorker(
    int runNumber, std::shared_ptr<PdfDocument> document, QList<int> pages)
{
    QPointer<PdfTextSearch> self(this);
    // The job is made before the co_await: GCC 12 may destroy temporaries of a co_await
    // expression twice.
    auto job = PdfWorker::instance().run<QList<std::pair<int, QString>>>(
        PdfWorkPriority::text, [document, pages]() {
            QList<std::pair<int, QString>> texts;
            QElapsedTimer clock;
            clock.start();
            for (int pageIndex : pages) {
                if (!texts.isEmpty() && clock.elapsed() >= kJobMilliseconds)
                    break;
                texts.append({pageIndex, document->engineDocument()->getAllText(pageIndex).text()});
            }
            return texts;
        });
    QList<std::pair<int, QString>> texts;
    bool read = true;
    try {
        texts = co_await std::move(job);
    } catch (const std::exception&) {
        read = false;
    }
    if (!self)
        co_return;
    m_workerReading = false;
    if (document == m_document) {
        for (int pageIndex : pages)
            m_reading.remove(pageIndex);
        // A failed read is not remembered as empty text: the next search tries those pages
        // again; this run finds nothing on them.
        if (!read && runNumber == m_runNumber) {
            for (int pageIndex : pages)
                m_failedPages.insert(pageIndex);
        }
        for (auto& [pageIndex, text] : texts)
            m_pageTexts.insert(pageIndex, std::move(text));
    }
    pump();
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
    auto job = PdfWorker::instance().run<QList<QList<QRectF>>>(
        PdfWorkPriority::viewer, [document, pageIndex, text, ranges]() {
            QList<QList<QRectF>> boxes;
            QPdfDocument* engine = document->engineDocument();
            const PdfCharIndexMap indexMap(text, detectIndexing(engine, pageIndex, text));
            for (const auto& [start, end] : ranges) {
                const int firstChar = indexMap.charIndex(start);
                const int lastChar = indexMap.charIndex(end);
                const QPdfSelection selection
                    = engine->getSelectionAtIndex(pageIndex, firstChar, lastChar - firstChar);
                boxes.append(shownTextBoxes(*document, pageIndex, selection));
            }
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
    ++m_runNumber;
    m_searching = false;
    m_goToFirstMatch = false;
    m_disposed = true;
    stopHelpers();
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    // Work still with the worker finds a new run number and delivers nothing.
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
    auto job = PdfWorker::instance().run<QList<QRectF>>(
        PdfWorkPriority::viewer, [document, pageIndex, text, start, end]() {
            QPdfDocument* engine = document->engineDocument();
            const PdfCharIndexMap indexMap(text, detectIndexing(engine, pageIndex, text));
            const int firstChar = indexMap.charIndex(start);
            const QPdfSelection selection = engine->getSelectionAtIndex(
                pageIndex, firstChar, indexMap.charIndex(end) - firstChar);
            return shownTextBoxes(*document, pageIndex, selection);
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
