/*
 * Answers the lens's questions about a viewer by passing them to its controller, its document and
 * its text searcher, and merges their change signals into changed(). Links arrive in two steps:
 * overlays() asks linksOf(), which starts a load if the document has none cached, and the
 * changed() that follows a successful load prompts listeners to ask again. The holder and
 * controller are guarded pointers, so once either is destroyed the answers fall back to empty
 * ones. dispose() ends the listening for good.
 */
#include "app/magnifier/pdf_viewer_magnifier_source.h"

#include "app/reader/document_text_searcher.h"
#include "engine/async.h"
#include "pdfview/pdf_document.h"
#include "pdfview/pdf_viewer_controller.h"
#include "pdfview/pdf_worker.h"

#include <cmath>

namespace veloran {

namespace {

// Waits for the load and reports how it ended, but only while the source still exists, so the
// callback may use the source without a check of its own.
QCoro::Task<> loadLinksThenNotify(QPointer<PdfViewerMagnifierSource> source,
    PdfDocumentRef document, int pageIndex, std::function<void(bool loaded)> done)
{
    bool loaded = true;
    try {
        // The loaded list itself is not used here: linksOf() takes the links from the document's
        // cache when it is next called.
        QCoro::Task<QList<PdfLink>> loading = document->loadLinks(pageIndex);
        co_await std::move(loading);
    } catch (const std::exception&) {
        loaded = false; // a page whose links cannot be read shows none
    }
    if (source)
        done(loaded);
}

} // namespace

PdfViewerMagnifierSource::PdfViewerMagnifierSource(
    PdfViewerControllerHolding* holder, QObject* parent)
    : QObject(parent)
    , m_holder(holder)
    , m_controller(holder ? holder->controller() : nullptr)
{
    if (m_controller)
        m_connections.append(connect(
            m_controller, &PdfViewerController::changed, this, &PdfViewerMagnifierSource::changed));
    if (m_holder) {
        m_connections.append(connect(&m_holder->textSearcherListenable(),
            &ValueNotifierBase::changed, this, &PdfViewerMagnifierSource::followSearcher));
    }
    // Picks up a searcher that exists already, since the connection above only tells of later
    // changes.
    followSearcher();
}

PdfViewerMagnifierSource::~PdfViewerMagnifierSource()
{
    dispose();
}

void PdfViewerMagnifierSource::dispose()
{
    if (m_disposed)
        return;
    // Set before anything is torn down, and checked by followSearcher() and linksOf(), so neither
    // starts new work afterwards. It also makes the destructor's call harmless after an explicit
    // dispose().
    m_disposed = true;
    for (const QMetaObject::Connection& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    // Deleting the context object cuts the searcher's connection, which is not in m_connections.
    delete m_searcherContext;
    m_searcherContext = nullptr;
}

void PdfViewerMagnifierSource::followSearcher()
{
    const PdfTextSearcherRef current = m_holder ? m_holder->textSearcher() : nullptr;
    if (m_disposed || current == m_searcher)
        return;
    // The old searcher's listeners die with their context.
    delete m_searcherContext;
    // Cleared at once because the new searcher may be null; a stale pointer would be deleted again
    // on the next change or in dispose().
    m_searcherContext = nullptr;
    m_searcher = current;
    if (m_searcher) {
        m_searcherContext = new QObject(this);
        connect(m_searcher.get(), &DocumentTextSearcher::matchesChanged, m_searcherContext,
            [this] { emit changed(); });
    }
    emit changed();
}

bool PdfViewerMagnifierSource::isReady() const
{
    return m_controller && m_controller->isReady() && m_controller->document();
}

std::optional<QPointF> PdfViewerMagnifierSource::globalToDocument(QPointF global) const
{
    if (!isReady())
        return std::nullopt;
    return m_controller->globalToDocument(global);
}

std::optional<QPointF> PdfViewerMagnifierSource::documentToGlobal(QPointF document) const
{
    if (!isReady())
        return std::nullopt;
    return m_controller->documentToGlobal(document);
}

QList<QRectF> PdfViewerMagnifierSource::pageRects() const
{
    QList<QRectF> rects;
    if (!isReady())
        return rects;
    const int count = m_controller->pageCount();
    rects.reserve(count);
    // A page's place in this list is its index, which pdfMagnifierTiles() copies into the tiles
    // that render() takes.
    for (int i = 0; i < count; ++i)
        rects.append(m_controller->pageRect(i));
    return rects;
}

double PdfViewerMagnifierSource::zoom() const
{
    return isReady() ? m_controller->zoom() : 1.0;
}

PdfDocumentRef PdfViewerMagnifierSource::document() const
{
    return m_controller ? m_controller->document() : nullptr;
}

QCoro::Task<QImage> PdfViewerMagnifierSource::render(PdfMagnifierTile tile)
{
    const PdfDocumentRef shown = document();
    if (!shown || tile.pageIndex < 0 || tile.pageIndex >= shown->pageCount())
        co_return QImage();
    PdfRenderRequest request;
    request.document = shown;
    request.pageIndex = tile.pageIndex;
    // Whole pixels that contain the tile: the page is at most a fraction of a pixel larger.
    request.fullSize = QSize(int(std::ceil(tile.fullWidth)), int(std::ceil(tile.fullHeight)));
    request.clip = QRect(tile.x, tile.y, tile.width, tile.height);
    request.background = Qt::white;
    request.annotations = m_controller ? m_controller->params().annotationRendering : true;
    request.priority = PdfWorkPriority::lens;
    QCoro::Task<QImage> rendering = PdfWorker::instance().renderImage(std::move(request));
    QImage image = co_await std::move(rendering);
    co_return image;
}

// Returns cached links at once; otherwise starts at most one load for the page and returns null
// for now. Null therefore means not loaded, failed or no such page, while a page without links
// gives an empty list.
const QList<PdfLink>* PdfViewerMagnifierSource::linksOf(int pageIndex)
{
    const PdfDocumentRef shown = document();
    if (!shown || pageIndex < 0 || pageIndex >= shown->pageCount())
        return nullptr;
    if (const QList<PdfLink>* links = shown->cachedLinks(pageIndex))
        return links;
    // overlays() may be called many times while a load is running; without the mark each call
    // would start another.
    if (m_loadingLinks.contains(pageIndex) || m_disposed)
        return nullptr;
    // Marked before the load starts: if it finished immediately, the callback would remove the
    // mark first and the page would then stay marked.
    m_loadingLinks.insert(pageIndex);
    QPointer<PdfViewerMagnifierSource> self(this);
    detach(loadLinksThenNotify(self, shown, pageIndex, [self, pageIndex](bool loaded) {
        // A page whose links failed stays marked: it shows none and is not asked again.
        if (!loaded)
            return;
        self->m_loadingLinks.remove(pageIndex);
        // Listeners that ask for the overlays again now find the links in the cache.
        if (!self->m_disposed)
            emit self->changed();
    }));
    return nullptr;
}

PdfMagnifierPageOverlays PdfViewerMagnifierSource::overlays(int pageIndex, bool withLinks)
{
    PdfMagnifierPageOverlays overlays;
    const PdfDocumentRef shown = document();
    if (!shown || pageIndex < 0 || pageIndex >= shown->pageCount())
        return overlays;
    const QSizeF points = shown->pageSize(pageIndex);
    // Without a size there is no page space to place marks in, so the result stays empty.
    if (points.isEmpty())
        return overlays;
    overlays.pagePoints = points;
    if (withLinks) {
        // The boxes are copied out straight away and the pointer into the cache is not kept. A
        // link can add several boxes, one for each of its rectangles.
        if (const QList<PdfLink>* links = linksOf(pageIndex)) {
            for (const PdfLink& link : *links)
                overlays.linkBoxes.append(link.rects);
        }
    }
    if (m_searcher) {
        overlays.matches = m_searcher->matchesOnPage(pageIndex);
        // The request counts pages from 1, unlike the index used here: index 0 is asked for as
        // page 1. Pages without matches ask for nothing.
        if (!overlays.matches.isEmpty())
            m_searcher->requestMatchBounds(pageIndex + 1);
    }
    return overlays;
}

} // namespace veloran
