#include "pdfview/pdf_page_text_source.h"

#include "engine/async.h"
#include "pdfview/pdf_document.h"
#include "pdfview/pdf_worker.h"

#include <QElapsedTimer>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPointer>

namespace veloran {

namespace {
// A worker job reads up to this many pages and stops after this time slice, so renders can run
// in between.
constexpr int pagesPerJob = 32;
constexpr qint64 jobMilliseconds = 20;
} // namespace

PdfPageTextSource::PdfPageTextSource(
    PdfTextHelperOptions helpers, WantedPages wantedPages, QObject* parent)
    : QObject(parent)
    , m_helperOptions(std::move(helpers))
    , m_wantedPages(std::move(wantedPages))
{ }

PdfPageTextSource::~PdfPageTextSource()
{
    // Before the members its page source reads.
    stopHelpers();
}

void PdfPageTextSource::setDocument(std::shared_ptr<PdfDocument> document)
{
    stopHelpers();
    m_waitingForFirstPage = false;
    m_document = std::move(document);
    m_pageTexts.clear();
    beginRun();
}

const QString* PdfPageTextSource::text(int pageIndex) const
{
    const auto it = m_pageTexts.constFind(pageIndex);
    return it == m_pageTexts.constEnd() ? nullptr : &*it;
}

void PdfPageTextSource::beginRun()
{
    ++m_run;
    m_failedPages.clear();
    m_wantedStale = true;
}

std::optional<int> PdfPageTextSource::takePageToRead()
{
    if (!m_document || !m_wantedPages)
        return std::nullopt;
    // Constant time per page handed out: a search of ten thousand pages would otherwise walk
    // the list from its start for each of them.
    if (m_wantedStale) {
        m_wanted = m_wantedPages();
        m_wantedAt = 0;
        m_wantedStale = false;
        m_cameBack.clear();
    }
    const auto take = [this](int pageIndex) {
        if (m_pageTexts.contains(pageIndex) || m_reading.contains(pageIndex)
            || m_failedPages.contains(pageIndex))
            return false;
        m_reading.insert(pageIndex);
        return true;
    };
    while (!m_cameBack.isEmpty()) {
        const int pageIndex = m_cameBack.takeFirst();
        if (take(pageIndex))
            return pageIndex;
    }
    while (m_wantedAt < m_wanted.size()) {
        const int pageIndex = m_wanted[m_wantedAt++];
        if (take(pageIndex))
            return pageIndex;
    }
    return std::nullopt;
}

void PdfPageTextSource::read(bool firstPageIn)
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
        const int max = firstPageIn ? pagesPerJob : 1;
        QList<int> pages;
        while (pages.size() < max) {
            const std::optional<int> page = takePageToRead();
            if (!page)
                break;
            pages.append(*page);
        }
        if (!pages.isEmpty()) {
            m_workerReading = true;
            detach(readOnWorker(m_document, pages));
        }
    }
    // Helpers start with the run, their count by the pages left once the worker has the first
    // one: each takes tens of milliseconds to be ready, which the worker spends on the first
    // pages.
    startHelpersIfNeeded();
    if (m_helpers)
        m_helpers->wake();
}

void PdfPageTextSource::setHelpersWaitForFirstPage(std::function<bool()> holds)
{
    m_helpersWaitForFirstPage = std::move(holds);
}

void PdfPageTextSource::startHelpersIfNeeded()
{
    if (m_helpersStarted || m_helperOptions.count <= 0 || !m_wantedPages)
        return;
    if (m_helpersWaitForFirstPage && !m_document->hasDrawnPage() && m_helpersWaitForFirstPage()) {
        if (!m_waitingForFirstPage) {
            m_waitingForFirstPage = true;
            m_document->afterFirstPageDrawn(this, [this, document = m_document.get()] {
                m_waitingForFirstPage = false;
                if (document != m_document.get())
                    return;
                startHelpersIfNeeded();
                if (m_helpers)
                    m_helpers->wake();
                emit textsArrived();
            });
        }
        return;
    }
    // Decided once per document: the pages left to read only shrink.
    m_helpersStarted = true;
    const qint64 enough = qint64(m_helperOptions.count) * m_helperOptions.pagesPerHelper;
    int pagesToRead = 0;
    for (const int pageIndex : m_wantedPages()) {
        if (!m_pageTexts.contains(pageIndex) && !m_reading.contains(pageIndex)
            && ++pagesToRead >= enough)
            break;
    }
    const int count = m_helperOptions.helpersFor(pagesToRead, m_document->fileSize());
    if (count > 0)
        startHelpers(count);
}

void PdfPageTextSource::startHelpers(int count)
{
    PdfTextHelperOptions options = m_helperOptions;
    options.count = count;
    auto* pool = new PdfTextHelperPool(
        m_document, std::move(options), [this] { return takePageToRead(); }, this);
    m_helpers = pool;
    // Taken in at once (a pool that goes takes its pending signals along), told while the
    // helper's own call runs: listeners act on a later turn of the event loop.
    connect(
        pool, &PdfTextHelperPool::pageTextRead, this, [this](int pageIndex, const QString& text) {
            m_reading.remove(pageIndex);
            m_pageTexts.insert(pageIndex, text);
            emit textsArrived();
        });
    connect(pool, &PdfTextHelperPool::pageFailed, this, [this](int pageIndex) {
        m_reading.remove(pageIndex);
        m_failedPages.insert(pageIndex);
        emit textsArrived();
    });
    connect(pool, &PdfTextHelperPool::pagesReturned, this, [this](const QList<int>& pages) {
        for (const int pageIndex : pages)
            m_reading.remove(pageIndex);
        m_cameBack.append(pages);
        emit textsArrived();
    });
    connect(pool, &PdfTextHelperPool::helpersChanged, this, &PdfPageTextSource::textsArrived);
}

void PdfPageTextSource::stopHelpers()
{
    delete std::exchange(m_helpers, nullptr);
    m_helpersStarted = false;
    m_reading.clear();
    m_wantedStale = true;
}

QList<qint64> PdfPageTextSource::helperProcessIds() const
{
    return m_helpers ? m_helpers->processIds() : QList<qint64>();
}

QCoro::Task<> PdfPageTextSource::readOnWorker(
    std::shared_ptr<PdfDocument> document, QList<int> pages)
{
    QPointer<PdfPageTextSource> self(this);
    const int run = m_run;
    // The job is made before the co_await: GCC 12 may destroy temporaries of a co_await
    // expression twice.
    auto job = PdfWorker::instance().run<QList<std::pair<int, QString>>>(
        PdfWorkPriority::text, [document, pages]() {
            QList<std::pair<int, QString>> texts;
            QElapsedTimer clock;
            clock.start();
            for (int pageIndex : pages) {
                if (!texts.isEmpty() && clock.elapsed() >= jobMilliseconds)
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
        // Pages of the job left unread (its time slice ended) are wanted again first.
        if (read && texts.size() < pages.size())
            m_cameBack = pages.mid(texts.size()) + m_cameBack;
        // A failed read is not remembered as empty text: the next run tries those pages again;
        // this run finds nothing on them.
        if (!read && run == m_run) {
            for (int pageIndex : pages)
                m_failedPages.insert(pageIndex);
        }
        for (auto& [pageIndex, text] : texts)
            m_pageTexts.insert(pageIndex, std::move(text));
    }
    emit textsArrived();
}

} // namespace veloran
