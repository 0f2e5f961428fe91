#include "pdfview/pdf_document.h"

#include "pdfview/pdf_worker.h"
#include "pdfview/qpdf_link_source.h"
#include "pdfview/qpdf_outline.h"
#include "pdfview/qpdf_page_labels.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPdfDocument>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>
#include <malloc.h>
#include <qcoro/qcorofuture.h>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace veloran {

namespace {
std::atomic<quint64> s_nextDocumentId = 1;
constexpr qint64 kReadChunk = 256 * 1024;
// Pages measured while the document opens: the first screen shows them at their own size.
constexpr int kPagesMeasuredAtOpen = 8;
// How long one background job measures pages before it lets other work at the engine.
constexpr qint64 kMeasureSliceMs = 8;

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

} // namespace

PdfDocument::~PdfDocument()
{
    m_engine.reset(); // before the bytes it reads
    m_linkSource.reset();
    m_data.reset();
    releaseFreedMemory();
}

QByteArray PdfDocument::bytes() const
{
    // The engine only reads the buffer, so its array is never detached under us.
    return m_data ? m_data->data() : QByteArray();
}

QSizeF PdfDocument::pageSize(int pageIndex) const
{
    return m_sizes->at(pageIndex);
}

QString PdfDocument::pageLabel(int pageIndex) const
{
    if (pageIndex < 0 || pageIndex >= m_pageLabels.size())
        return {};
    return m_pageLabels[pageIndex];
}

PdfLinkSource& PdfDocument::linkSource() const
{
    return *m_linkSource;
}

PdfOpenResult PdfDocument::openOnWorker(const QString& filePath, const LoadProgress& progress)
{
    const QFileInfo info(filePath);
    if (!info.isFile())
        return {nullptr, QStringLiteral("file not found")};
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return {nullptr, QStringLiteral("the file cannot be read: %1").arg(file.errorString())};
    const qint64 total = file.size();
    const auto report = [&progress](qint64 done, qint64 size) {
        if (!progress)
            return;
        QMetaObject::invokeMethod(
            &PdfWorker::instance(), [progress, done, size]() { progress(done, size); },
            Qt::QueuedConnection);
    };
    QByteArray bytes;
    bytes.reserve(total);
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(kReadChunk);
        if (chunk.isEmpty())
            return {nullptr, QStringLiteral("the file cannot be read: %1").arg(file.errorString())};
        bytes.append(chunk);
        report(bytes.size(), total);
    }
    auto data = std::make_unique<QBuffer>();
    data->setData(bytes);
    data->open(QIODevice::ReadOnly);
    auto engine = std::make_unique<QPdfDocument>();
    engine->load(data.get());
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
    const int count = engine->pageCount();
    // Labels come from their own parser meanwhile (see qpdf_page_labels.h).
    QFuture<QList<QString>> labelsRead
        = QtConcurrent::run([bytes, count] { return readQpdfPageLabels(bytes, count); });
    QList<QSizeF> measured;
    for (int i = 0; i < std::min(count, kPagesMeasuredAtOpen); ++i)
        measured.append(engine->pagePointSize(i));
    document->m_sizes = std::make_unique<PdfPageSizes>(measured, count);
    // Its changes are applied and told on the GUI thread.
    document->m_sizes->moveToThread(QCoreApplication::instance()->thread());
    const QList<QString> labels = labelsRead.result();
    document->m_pageLabels.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString label = i < labels.size() ? labels[i] : QString();
        document->m_pageLabels.append(label.isEmpty() ? QString::number(i + 1) : label);
    }
    // The engine objects are used only by jobs on this thread; they take no events.
    engine->moveToThread(nullptr);
    data->moveToThread(nullptr);
    document->m_data = std::move(data);
    document->m_engine = std::move(engine);
    document->m_linkSource = std::make_unique<QpdfLinkSource>(filePath);
    return {std::move(document), {}};
}

QCoro::Task<PdfOpenResult> PdfDocument::open(QString filePath, LoadProgress progress)
{
    // Arguments are made before the co_await: GCC 12 may destroy temporaries of a co_await
    // expression twice.
    auto job = PdfWorker::instance().run<PdfOpenResult>(PdfWorkPriority::viewer,
        [filePath, progress]() { return openOnWorker(filePath, progress); });
    try {
        PdfOpenResult result = co_await std::move(job);
        if (result.document && !result.document->m_sizes->isComplete())
            measureSomePages(result.document, kPagesMeasuredAtOpen);
        co_return result;
    } catch (const std::exception& e) {
        co_return PdfOpenResult {nullptr, QString::fromUtf8(e.what())};
    }
}

QCoro::Task<QList<PdfOutlineNode>> PdfDocument::loadOutline()
{
    // Its own parser on a pool thread: the engine's bookmark list would hold the PDF worker
    // for seconds on a long manual (it loads every page it points to) and keep those pages.
    // A damaged outline fails the load, told as a message rather than thrown across the future.
    auto job = QtConcurrent::run([bytes = bytes()]() -> std::pair<QList<PdfOutlineNode>, QString> {
        try {
            return {readQpdfOutline(bytes), QString()};
        } catch (const QpdfOutlineDamaged& e) {
            return {{}, QString::fromUtf8(e.what())};
        }
    });
    auto [outline, failure] = co_await std::move(job);
    if (!failure.isEmpty())
        throw std::runtime_error(failure.toStdString());
    co_return outline;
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
        while (next < count && (next == from || slice.elapsed() < kMeasureSliceMs))
            document->measurePage(next++);
        if (next < count)
            measureSomePages(weak, next);
    });
}

QList<PdfLink> PdfDocument::readLinksOnWorker(PdfDocumentRef document, int pageIndex)
{
    return document->linkSource().linksOfPage(pageIndex);
}

QCoro::Task<QList<PdfLink>> PdfDocument::loadLinks(int pageIndex)
{
    if (pageIndex < 0 || pageIndex >= pageCount())
        throw std::out_of_range("no page " + std::to_string(pageIndex + 1) + " in this document");
    if (const auto it = m_links.constFind(pageIndex); it != m_links.constEnd())
        co_return *it;
    PdfDocumentRef self = shared_from_this();
    auto job = PdfWorker::instance().run<QList<PdfLink>>(PdfWorkPriority::viewer,
        [self, pageIndex]() { return readLinksOnWorker(self, pageIndex); });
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
