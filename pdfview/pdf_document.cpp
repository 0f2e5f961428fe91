#include "pdfview/pdf_document.h"

#include "pdfview/pdf_worker.h"
#include "pdfview/qpdf_link_source.h"
#include "pdfview/qpdf_outline_check.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QModelIndex>
#include <QPdfBookmarkModel>
#include <QPdfDocument>
#include <QPointF>
#include <atomic>
#include <stdexcept>

namespace veloran {

namespace {
std::atomic<quint64> s_nextDocumentId = 1;
constexpr qint64 kReadChunk = 256 * 1024;
constexpr QSizeF kStandInPageSize(612, 792);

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

// The outline's destination: the bookmark model gives the page index (−1 for none), the
// location in page space and the zoom (0 for none).
std::optional<PdfDest> outlineDest(
    int pageIndex, QPointF location, double zoom, const QList<QSizeF>& pageSizes)
{
    if (pageIndex < 0 || pageIndex >= pageSizes.size())
        return std::nullopt;
    const qreal height = pageSizes[pageIndex].height();
    return PdfDest::xyz(pageIndex + 1, location.x(), height - location.y(),
        zoom > 0 ? std::optional<double>(zoom) : std::nullopt);
}

QList<PdfOutlineNode> readOutline(
    const QPdfBookmarkModel& model, const QModelIndex& parent, const QList<QSizeF>& pageSizes)
{
    QList<PdfOutlineNode> nodes;
    const int rows = model.rowCount(parent);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        PdfOutlineNode node;
        node.title = index.data(int(QPdfBookmarkModel::Role::Title)).toString();
        node.dest = outlineDest(index.data(int(QPdfBookmarkModel::Role::Page)).toInt(),
            index.data(int(QPdfBookmarkModel::Role::Location)).toPointF(),
            index.data(int(QPdfBookmarkModel::Role::Zoom)).toDouble(), pageSizes);
        node.children = readOutline(model, index, pageSizes);
        nodes.append(std::move(node));
    }
    return nodes;
}
} // namespace

PdfDocument::~PdfDocument()
{
    m_engine.reset(); // before the bytes it reads
}

QByteArray PdfDocument::bytes() const
{
    // The engine only reads the buffer, so its array is never detached under us.
    return m_data ? m_data->data() : QByteArray();
}

QSizeF PdfDocument::pageSize(int pageIndex) const
{
    if (pageIndex < 0 || pageIndex >= m_pageSizes.size())
        return {};
    return m_pageSizes[pageIndex];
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
    document->m_pageSizes.reserve(count);
    document->m_pageLabels.reserve(count);
    for (int i = 0; i < count; ++i) {
        QSizeF size = engine->pagePointSize(i);
        if (!size.isValid() || size.isEmpty())
            size = i > 0 ? document->m_pageSizes.last() : kStandInPageSize;
        document->m_pageSizes.append(size);
        const QString label = engine->pageLabel(i);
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
        co_return result;
    } catch (const std::exception& e) {
        co_return PdfOpenResult {nullptr, QString::fromUtf8(e.what())};
    }
}

QCoro::Task<QList<PdfOutlineNode>> PdfDocument::loadOutline()
{
    PdfDocumentRef self = shared_from_this();
    auto job = PdfWorker::instance().run<QList<PdfOutlineNode>>(PdfWorkPriority::text, [self]() {
        if (!isWalkablePdfOutline(self->bytes())) {
            qWarning("PDF outline of %s cannot be walked safely (it leads back to its own entries "
                     "or cannot be read); it is not shown",
                qUtf8Printable(self->m_filePath));
            return QList<PdfOutlineNode>();
        }
        QPdfBookmarkModel model;
        model.setDocument(self->m_engine.get());
        return readOutline(model, QModelIndex(), self->m_pageSizes);
    });
    QList<PdfOutlineNode> outline = co_await std::move(job);
    co_return outline;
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
