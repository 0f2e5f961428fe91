#include "pdfview/pdf_document.h"

#include "engine/background_pool.h"
#include "pdfview/pdf_document_bytes.h"
#include "pdfview/pdf_worker.h"
#include "pdfview/qpdf_file.h"
#include "pdfview/qpdf_link_source.h"
#include "pdfview/qpdf_outline.h"
#include "pdfview/qpdf_page_labels.h"
#include "pdfview/qpdf_page_tree_survey.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPdfDocument>
#include <QThread>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>
#include <climits>
#include <coroutine>
#include <malloc.h>
#include <mutex>
#include <qcoro/qcorofuture.h>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace veloran {

namespace {
std::atomic<quint64> s_nextDocumentId = 1;
// Bytes the engine reads between two progress reports.
constexpr qint64 progressStep = 64 * 1024;
// Pages measured while the document opens: the first screen shows them at their own size.
// Pages measured while the document opens: the first, which the layout and the first screen
// need, and in a short document the next few (measuring a page makes the engine check
// everything it uses: a millisecond or more each on a long manual, where the first screen
// would wait 3-12 ms for them). The others stand in with the size before them until measured.
constexpr int pagesMeasuredAtOpen = 8;
constexpr int shortDocumentPages = 50;
// How long one background job measures pages before it lets other work at the engine.
constexpr qint64 measureSliceMs = 8;

QString describeLoadError(QPdfDocument::Error error)
{
    switch (error) {
    case QPdfDocument::Error::None:
        return {};
    case QPdfDocument::Error::FileNotFound:
        return QStringLiteral("file not found");
    case QPdfDocument::Error::InvalidFileFormat:
        return QStringLiteral("not a valid PDF file");
    case QPdfDocument::Error::IncorrectPassword:
        return QStringLiteral("the document needs a password");
    case QPdfDocument::Error::UnsupportedSecurityScheme:
        return QStringLiteral("unsupported security scheme");
    case QPdfDocument::Error::DataNotYetAvailable:
        return QStringLiteral("the document data is not available");
    case QPdfDocument::Error::Unknown:
        break;
    }
    return QStringLiteral("unknown error");
}

// The open file as the engine reads it, telling how much it has read while the document
// opens: the engine reads only what it needs, not the whole file.
class EngineFile : public QFile
{
public:
    using Report = std::function<void(qint64 bytesRead)>;
    explicit EngineFile(const QString& path)
        : QFile(path)
    { }
    void setReport(Report report) { m_report = std::move(report); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 n = QFile::readData(data, maxSize);
        if (n > 0 && m_report) {
            m_read += n;
            if (m_read - m_reported >= progressStep) {
                m_reported = m_read;
                m_report(m_read);
            }
        }
        return n;
    }

private:
    Report m_report;
    qint64 m_read = 0;
    qint64 m_reported = 0;
};

// The engines' parsed pages, fonts and objects come back to the allocator as many small
// pieces in the heaps of the threads that made them, where they stay resident long after the
// document is gone (hundreds of MiB for a long manual). Giving the free pages back walks
// every heap, a tenth of a second or more: it runs on a thread of its own, once for the
// documents closed meanwhile, never on the thread that closed them.
void releaseFreedMemory()
{
#ifdef __GLIBC__
    static std::atomic<bool> s_pending = false;
    if (s_pending.exchange(true))
        return;
    try {
        std::thread([] {
            s_pending = false;
            malloc_trim(0);
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had now: the next close tries again.
        s_pending = false;
    }
#endif
}

// What a closed document's engines leave to free, in the order they go.
struct EngineRemains
{
    std::unique_ptr<QPdfDocument> engine;
    std::unique_ptr<PdfLinkSource> linkSource;
    std::shared_ptr<QpdfFile> parsed;
    std::unique_ptr<QFile> file;
    QFuture<std::shared_ptr<const PdfDocumentBytes>> bytes;
    ~EngineRemains()
    {
        engine.reset(); // before the file it reads
        linkSource.reset();
        parsed.reset();
        file.reset();
        bytes = QFuture<std::shared_ptr<const PdfDocumentBytes>>();
    }
};
} // namespace

PdfDocument::~PdfDocument()
{
    if (m_bytesFile >= 0)
        ::close(m_bytesFile);
    // Freeing a long document's parsed pages, fonts and objects takes a tenth of a second or
    // more, and the last reference is usually dropped on the GUI thread: the engines go on the
    // worker, whose jobs of this document are all done (each held a reference).
    auto remains = std::make_shared<EngineRemains>();
    remains->engine = std::move(m_engine);
    remains->linkSource = std::move(m_linkSource);
    remains->parsed = std::move(m_parsed);
    remains->file = std::move(m_file);
    remains->bytes = std::move(m_bytes);
    PdfWorker::runTeardown([remains = std::move(remains)]() mutable {
        remains.reset();
        releaseFreedMemory();
    });
}

QFuture<std::shared_ptr<const PdfDocumentBytes>> PdfDocument::readBytes() const
{
    const std::lock_guard lock(m_bytesLock);
    if (!m_bytes.isValid()) {
        // A descriptor of the read's own, at explicit offsets: the engine's reads keep their
        // position, and the document may close meanwhile.
        const int descriptor = m_bytesFile >= 0 ? ::dup(m_bytesFile) : -1;
        m_bytes = QtConcurrent::run(&backgroundPool(), [descriptor, size = m_fileSize] {
            std::shared_ptr<const PdfDocumentBytes> bytes
                = PdfDocumentBytes::read(descriptor, size);
            if (descriptor >= 0)
                ::close(descriptor);
            return bytes;
        });
    }
    return m_bytes;
}

QByteArray PdfDocument::bytes() const
{
    const QFuture<std::shared_ptr<const PdfDocumentBytes>> read = readBytes();
    return read.result() ? read.result()->bytes() : QByteArray();
}

int PdfDocument::bytesDescriptor() const
{
    const QFuture<std::shared_ptr<const PdfDocumentBytes>> read = readBytes();
    return read.result() ? read.result()->sharedDescriptor() : -1;
}

bool PdfDocument::hasBytes() const
{
    const std::lock_guard lock(m_bytesLock);
    return m_bytes.isValid() && m_bytes.isFinished();
}

QFuture<void> PdfDocument::bytesLoaded() const
{
    return QFuture<void>(readBytes());
}

QSizeF PdfDocument::pageSize(int pageIndex) const
{
    return m_sizes->at(pageIndex);
}

QString PdfDocument::pageLabel(int pageIndex) const
{
    if (pageIndex < 0 || pageIndex >= pageCount())
        return {};
    if (pageIndex < m_pageLabels.size() && !m_pageLabels[pageIndex].isEmpty())
        return m_pageLabels[pageIndex];
    return QString::number(pageIndex + 1);
}

QCoro::Task<> PdfDocument::loadPageLabels()
{
    if (m_labelsRead)
        co_return;
    PdfDocumentRef self = shared_from_this();
    // From the file's own label tree, in one pass: the engine answers one label at a time,
    // walking the tree from its start for each.
    auto job
        = QtConcurrent::run(&backgroundPool(), [parsed = m_parsed, pagesInTree = m_pagesInTree] {
              return readQpdfPageLabels(*parsed, pagesInTree);
          });
    const QList<QString> labels = co_await std::move(job);
    if (self->m_labelsRead)
        co_return;
    self->m_labelsRead = true;
    self->m_pageLabels = labels.mid(0, self->pageCount());
}

std::optional<PdfPageGeometry> PdfDocument::pageGeometry(int pageIndex) const
{
    return m_linkSource->pageGeometry(pageIndex);
}

void PdfDocument::afterFirstPageDrawn(QObject* context, std::function<void()> work)
{
    {
        const std::lock_guard lock(m_drawnLock);
        if (!m_drawn) {
            m_afterFirstPage.emplace_back(context, std::move(work));
            return;
        }
    }
    if (context)
        work();
}

void PdfDocument::notePageDrawn()
{
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> waiting;
    {
        const std::lock_guard lock(m_drawnLock);
        if (m_drawn)
            return;
        m_drawn = true;
        waiting.swap(m_afterFirstPage);
    }
    if (!m_sizes->isComplete())
        measureSomePages(weak_from_this(), 1);
    for (auto& [context, work] : waiting) {
        if (context)
            QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
    }
}

PdfOpenResult PdfDocument::openOnWorker(const QString& filePath, const LoadProgress& progress)
{
    const QFileInfo info(filePath);
    if (!info.isFile())
        return {nullptr, QStringLiteral("file not found")};
    auto file = std::make_unique<EngineFile>(filePath);
    if (!file->open(QIODevice::ReadOnly))
        return {nullptr, QStringLiteral("the file cannot be read: %1").arg(file->errorString())};
    const qint64 total = file->size();
    // The file is parsed once, here, for everything that reads it besides the engine, and what
    // that parse cannot read never reaches the engine: a call into the engine cannot be
    // stopped, and it holds every other document's calls while it runs (qpdf_page_tree_survey.h).
    std::shared_ptr<QpdfFile> parsed;
    try {
        parsed = QpdfFile::parse(file->handle(), QFile::encodeName(filePath).toStdString());
    } catch (const QpdfFileUnreadable& e) {
        qWarning() << "PDF file unreadable:" << e.what();
        return {nullptr,
            describeLoadError(e.needsPassword() ? QPdfDocument::Error::IncorrectPassword
                                                : QPdfDocument::Error::InvalidFileFormat)};
    }
    const QpdfPageTreeSurvey survey = surveyQpdfPageTree(*parsed);
    if (!survey.damage.empty())
        return {nullptr, QString::fromStdString(survey.damage)};
    const std::optional<int> pagesInTree = survey.pageCount;
    const auto report = [&progress](qint64 done, qint64 size) {
        if (!progress)
            return;
        QMetaObject::invokeMethod(
            &PdfWorker::instance(), [progress, done, size]() { progress(done, size); },
            Qt::QueuedConnection);
    };
    file->setReport([&report, total](qint64 done) { report(std::min(done, total), total); });
    auto engine = std::make_unique<QPdfDocument>();
    engine->load(file.get());
    file->setReport({});
    if (engine->status() != QPdfDocument::Status::Ready) {
        const QPdfDocument::Error error = engine->error();
        return {nullptr,
            describeLoadError(
                error == QPdfDocument::Error::None ? QPdfDocument::Error::Unknown : error)};
    }
    std::shared_ptr<PdfDocument> document(new PdfDocument());
    document->m_id = s_nextDocumentId++;
    document->m_filePath = filePath;
    document->m_fileSize = total;
    // The whole file, for the outline and the search's helpers, is read when first asked for.
    document->m_bytesFile = ::dup(file->handle());
    // The pages that exist, not what the tree's counts claim.
    const int count = std::min(engine->pageCount(), pagesInTree.value_or(INT_MAX));
    QList<QSizeF> measured;
    for (int i = 0; i < std::min(count, count <= shortDocumentPages ? pagesMeasuredAtOpen : 1); ++i)
        measured.append(engine->pagePointSize(i));
    document->m_sizes = std::make_unique<PdfPageSizes>(measured, count);
    // Its changes are applied and told on the GUI thread.
    document->m_sizes->moveToThread(QCoreApplication::instance()->thread());
    document->m_pagesInTree = pagesInTree;
    report(total, total);
    // The engine objects are used only by jobs on this thread; they take no events.
    engine->moveToThread(nullptr);
    file->moveToThread(nullptr);
    document->m_file = std::move(file);
    document->m_engine = std::move(engine);
    document->m_linkSource = std::make_unique<QpdfLinkSource>(parsed);
    document->m_parsed = std::move(parsed);
    return {std::move(document), {}};
}

// The open's steps, raced against its deadline on the GUI thread: whichever comes first
// resumes the awaiting open, and a result that comes later is dropped (its document closes).
struct PdfDocument::OpenAwaiter
{
    QString filePath;
    LoadProgress progress;
    std::chrono::milliseconds deadline;
    struct State
    {
        std::optional<PdfOpenResult> result;
        bool answered = false; // GUI thread
    };
    std::shared_ptr<State> state = std::make_shared<State>();

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        PdfWorker* worker = &PdfWorker::instance();
        const auto answer = [state = state, handle](PdfOpenResult result) {
            if (state->answered)
                return;
            state->answered = true;
            state->result = std::move(result);
            handle.resume();
        };
        const auto deliver = [worker, answer](PdfOpenResult result) {
            QMetaObject::invokeMethod(
                worker,
                [answer, result = std::move(result)]() mutable { answer(std::move(result)); },
                Qt::QueuedConnection);
        };
        // The survey of the file runs first, with the open's other work on the worker: it is
        // bounded (qpdf_page_tree_survey.h), and jobs posted after the open still run after it.
        worker->runDetached(
            PdfWorkPriority::viewer, [deliver, path = filePath, progress = progress]() {
                try {
                    deliver(openOnWorker(path, progress));
                } catch (const std::exception& e) {
                    deliver({nullptr, QString::fromUtf8(e.what())});
                }
            });
        QTimer::singleShot(deadline, worker, [answer, seconds = deadline.count() / 1000.0] {
            answer({nullptr, QStringLiteral("the document did not open within %1 s").arg(seconds)});
        });
    }
    PdfOpenResult await_resume() { return std::move(*state->result); }
};

QCoro::Task<PdfOpenResult> PdfDocument::open(
    QString filePath, LoadProgress progress, std::chrono::milliseconds deadline)
{
    // The awaiter is a named local: GCC 12 mishandles temporaries inside co_await.
    OpenAwaiter opening {std::move(filePath), std::move(progress), deadline};
    // The other pages are measured once the first page is drawn (notePageDrawn).
    PdfOpenResult result = co_await opening;
    co_return result;
}

QCoro::Task<QList<PdfOutlineNode>> PdfDocument::loadOutline()
{
    // From the file's own entries on a pool thread: the engine's bookmark list would hold the
    // PDF worker for seconds on a long manual (it loads every page it points to) and keep those
    // pages. A damaged outline fails the load, told as a message rather than thrown across the
    // future.
    auto job = QtConcurrent::run(
        &backgroundPool(), [parsed = m_parsed]() -> std::pair<QList<PdfOutlineNode>, QString> {
            try {
                return {readQpdfOutline(*parsed), QString()};
            } catch (const QpdfOutlineDamaged& e) {
                return {{}, QString::fromUtf8(e.what())};
            }
        });
    auto [outline, failure] = co_await std::move(job);
    if (!failure.isEmpty())
        throw std::runtime_error(failure.toStdString());
    co_return outline;
}

QCoro::Task<std::optional<PdfDest>> PdfDocument::outlineDest(PdfOutlineEntryRef entry)
{
    auto job = QtConcurrent::run(&backgroundPool(),
        [parsed = m_parsed, entry] { return readQpdfOutlineDest(*parsed, entry); });
    co_return co_await std::move(job);
}

void PdfDocument::measurePage(int pageIndex)
{
    Q_ASSERT(QThread::currentThread() != QCoreApplication::instance()->thread());
    if (m_sizes->isMeasured(pageIndex) || pageIndex < 0 || pageIndex >= pageCount())
        return;
    m_sizes->record(pageIndex, m_engine->pagePointSize(pageIndex));
}

void PdfDocument::measureSomePages(std::weak_ptr<PdfDocument> weak, int from)
{
    PdfWorker::instance().runDetached(PdfWorkPriority::background, [weak, from]() {
        const PdfDocumentRef document = weak.lock();
        if (!document)
            return;
        QElapsedTimer slice;
        slice.start();
        int next = from;
        const int count = document->pageCount();
        // A page to draw waits for one page's measuring at most, not for the whole slice.
        const PdfWorker& worker = PdfWorker::instance();
        while (next < count
            && (next == from
                || (slice.elapsed() < measureSliceMs
                    && !worker.hasWorkBefore(PdfWorkPriority::background))))
            document->measurePage(next++);
        if (next < count)
            measureSomePages(weak, next);
    });
}

QList<PdfLink> PdfDocument::readLinks(PdfDocumentRef document, int pageIndex)
{
    return document->m_linkSource->linksOfPage(pageIndex);
}

QCoro::Task<QList<PdfLink>> PdfDocument::loadLinks(int pageIndex)
{
    if (pageIndex < 0 || pageIndex >= pageCount())
        throw std::out_of_range("no page " + std::to_string(pageIndex + 1) + " in this document");
    if (const auto it = m_links.constFind(pageIndex); it != m_links.constEnd())
        co_return *it;
    PdfDocumentRef self = shared_from_this();
    // The link reader resolves the page's objects (tens of milliseconds for a page whose object
    // stream is not read yet on a long manual): a pool thread, so the worker goes on drawing.
    auto job = QtConcurrent::run(
        &backgroundPool(), [self, pageIndex]() { return readLinks(self, pageIndex); });
    QList<PdfLink> links = co_await std::move(job);
    self->m_links.insert(pageIndex, links);
    co_return links;
}

const QList<PdfLink>* PdfDocument::cachedLinks(int pageIndex) const
{
    const auto it = m_links.constFind(pageIndex);
    return it == m_links.constEnd() ? nullptr : &*it;
}

} // namespace veloran
