#include "pdfview/pdf_document.h"

#include "pdfview/pdf_worker.h"
#include "pdfview/qpdf_link_source.h"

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

PdfDocument::~PdfDocument() = default;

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

PdfOpenResult PdfDocument::openOnWorker(const QString& filePath)
{
    const QFileInfo info(filePath);
    if (!info.isFile())
        return {nullptr, QStringLiteral("file not found")};
    auto engine = std::make_unique<QPdfDocument>();
    const QPdfDocument::Error error = engine->load(filePath);
    if (error != QPdfDocument::Error::None)
        return {nullptr, describeLoadError(error)};
    std::shared_ptr<PdfDocument> document(new PdfDocument());
    document->m_id = s_nextDocumentId++;
    document->m_filePath = filePath;
    document->m_fileSize = info.size();
    const int count = engine->pageCount();
    document->m_pageSizes.reserve(count);
    document->m_pageLabels.reserve(count);
    for (int i = 0; i < count; ++i) {
        document->m_pageSizes.append(engine->pagePointSize(i));
        const QString label = engine->pageLabel(i);
        document->m_pageLabels.append(label.isEmpty() ? QString::number(i + 1) : label);
    }
    // The engine object is used only by jobs on this thread; it takes no events.
    engine->moveToThread(nullptr);
    document->m_engine = std::move(engine);
    document->m_linkSource = std::make_unique<QpdfLinkSource>(filePath, document->m_pageSizes);
    return {std::move(document), {}};
}

QCoro::Task<PdfOpenResult> PdfDocument::open(QString filePath)
{
    // Arguments are made before the co_await: GCC 12 may destroy temporaries of a co_await
    // expression twice.
    auto job = PdfWorker::instance().run<PdfOpenResult>(
        PdfWorkPriority::viewer, [filePath]() { return openOnWorker(filePath); });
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
