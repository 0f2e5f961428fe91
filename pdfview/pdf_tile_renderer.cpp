#include "pdfview/pdf_tile_renderer.h"

#include "pdfview/pdf_tile_plan.h"

#include <QDebug>

namespace veloran {

PdfTileRenderer::PdfTileRenderer(qint64 limitBytes, QObject* parent)
    : QObject(parent)
    , m_cache(std::make_unique<PdfImageCache>(limitBytes))
{ }

PdfTileRenderer::~PdfTileRenderer()
{
    cancelAll();
}

void PdfTileRenderer::setDocument(PdfDocumentRef document)
{
    cancelAll();
    m_cache->clear();
    m_failedPages.clear();
    m_document = std::move(document);
    m_documentId = m_document ? m_document->id() : 0;
}

void PdfTileRenderer::cancelAll()
{
    m_missingTiles.clear();
    for (const PdfRequestId id : std::as_const(m_pending))
        PdfWorker::instance().cancel(id);
    m_pending.clear();
}

void PdfTileRenderer::beginPass()
{
    m_wanted.clear();
    m_missing = false;
}

const QImage* PdfTileRenderer::preview(const PdfPagePlan& page)
{
    const PdfImageKey key {m_documentId, page.pageIndex, pdfScaleKey(page.previewScale), QRect()};
    return find(key, page.previewSize, QRect());
}

const QImage* PdfTileRenderer::tile(const PdfPagePlan& page, double scale, const QRect& tile)
{
    const PdfImageKey key {m_documentId, page.pageIndex, pdfScaleKey(scale), tile};
    return find(key, page.fullSize, tile);
}

const QImage* PdfTileRenderer::find(const PdfImageKey& key, QSize fullSize, QRect clip)
{
    if (m_failedPages.contains(key.pageIndex))
        return nullptr;
    m_wanted.append(key);
    if (const QImage* image = m_cache->find(key))
        return image;
    m_missing = true;
    if (m_document && !m_pending.contains(key))
        m_missingTiles.append({key, fullSize, clip});
    return nullptr;
}

void PdfTileRenderer::request(const QList<Missing>& images)
{
    // Tiles of one page at one scale are drawn in one go: the engine parses a page anew for
    // every call, which on a page of dense vector graphics costs more than drawing it.
    const Missing& first = images.first();
    QRect area;
    for (const Missing& m : images)
        area |= m.clip.isEmpty() ? QRect(QPoint(0, 0), m.fullSize) : m.clip;
    PdfRenderRequest r;
    r.document = m_document;
    r.pageIndex = first.key.pageIndex;
    r.fullSize = first.fullSize;
    r.clip = first.clip.isEmpty() ? QRect() : area;
    r.annotations = m_annotations;
    r.priority = PdfWorkPriority::viewer;
    QList<PdfImageKey> keys;
    for (const Missing& m : images)
        keys.append(m.key);
    const PdfRequestId id = PdfWorker::instance().render(
        std::move(r), this, [this, keys, area](PdfRequestId requestId, QImage image) {
            for (const PdfImageKey& key : keys) {
                const auto it = m_pending.find(key);
                if (it == m_pending.end() || *it != requestId || key.documentId != m_documentId)
                    continue; // superseded request
                m_pending.erase(it);
                if (!image.isNull()) {
                    m_cache->insert(key,
                        keys.size() == 1 ? image
                                         : image.copy(key.tile.translated(-area.topLeft())));
                } else {
                    fail(key.pageIndex);
                }
            }
            Q_EMIT imageArrived();
        });
    for (const PdfImageKey& key : keys)
        m_pending.insert(key, id);
}

void PdfTileRenderer::fail(int pageIndex)
{
    if (m_failedPages.contains(pageIndex))
        return;
    // The engine gives no reason; asking again would fail the same way.
    m_failedPages.insert(pageIndex);
    qWarning().noquote() << "PDF page" << pageIndex + 1 << "of"
                         << (m_document ? m_document->filePath() : QString())
                         << "could not be drawn";
    for (auto p = m_pending.begin(); p != m_pending.end();) {
        if (p.key().pageIndex == pageIndex) {
            PdfWorker::instance().cancel(*p);
            p = m_pending.erase(p);
        } else {
            ++p;
        }
    }
    Q_EMIT pageFailed(pageIndex);
}

bool PdfTileRenderer::endPass()
{
    m_cache->setPinned(m_wanted);
    // Requests for images no longer on screen are dropped (a request drawing several tiles
    // once none of them is wanted).
    const QSet<PdfImageKey> wanted(m_wanted.begin(), m_wanted.end());
    QSet<PdfRequestId> dropped;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (!wanted.contains(it.key())) {
            dropped.insert(*it);
            it = m_pending.erase(it);
        } else {
            ++it;
        }
    }
    for (const PdfRequestId id : std::as_const(m_pending))
        dropped.remove(id);
    for (const PdfRequestId id : std::as_const(dropped))
        PdfWorker::instance().cancel(id);

    // What the pass lacks, in the order it asked: previews alone, tiles by page and scale.
    QList<Missing> missing = std::move(m_missingTiles);
    m_missingTiles.clear();
    while (!missing.isEmpty()) {
        const Missing first = missing.takeFirst();
        QList<Missing> group {first};
        if (!first.clip.isEmpty()) {
            for (auto it = missing.begin(); it != missing.end();) {
                if (it->key.pageIndex == first.key.pageIndex
                    && it->key.scaleKey == first.key.scaleKey && !it->clip.isEmpty()
                    && it->fullSize == first.fullSize) {
                    group.append(*it);
                    it = missing.erase(it);
                } else {
                    ++it;
                }
            }
        }
        if (!m_pending.contains(first.key))
            request(group);
    }
    return !m_missing && m_pending.isEmpty();
}

} // namespace veloran
