#include "pdfview/pdf_tile_renderer.h"

#include "pdfview/pdf_tile_plan.h"

#include <QDebug>

namespace veloran {

namespace {
// A part of `image` that keeps `image`'s pixels instead of copying them: they live as long as
// some part does.
QImage partOf(const QImage& image, const QRect& part)
{
    if (!image.rect().contains(part))
        return image.copy(part);
    auto* whole = new QImage(image);
    const uchar* first = whole->constBits() + qsizetype(part.y()) * whole->bytesPerLine()
        + qsizetype(part.x()) * (whole->depth() / 8);
    return QImage(
        first, part.width(), part.height(), whole->bytesPerLine(), whole->format(),
        [](void* info) { delete static_cast<QImage*>(info); }, whole);
}
} // namespace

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
    return find(key, page.previewSize, QRect(), !page.previewIsFinal);
}

const QImage* PdfTileRenderer::tile(const PdfPagePlan& page, double scale, const QRect& tile)
{
    const PdfImageKey key {m_documentId, page.pageIndex, pdfScaleKey(scale), tile};
    return find(key, page.fullSize, tile);
}

const QImage* PdfTileRenderer::find(
    const PdfImageKey& key, QSize fullSize, QRect clip, bool standIn)
{
    if (m_failedPages.contains(key.pageIndex))
        return nullptr;
    m_wanted.append(key);
    if (const QImage* image = m_cache->find(key))
        return image;
    m_missing = true;
    if (m_document && !m_pending.contains(key))
        m_missingTiles.append({key, fullSize, clip, standIn});
    return nullptr;
}

void PdfTileRenderer::request(const QList<Missing>& images,
    std::shared_ptr<std::atomic<bool>> drawn, std::shared_ptr<const std::atomic<bool>> skipWhenSet)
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
    r.priority = first.standIn ? PdfWorkPriority::preview : PdfWorkPriority::viewer;
    r.drawn = std::move(drawn);
    r.skipWhenSet = skipWhenSet;
    QList<PdfImageKey> keys;
    for (const Missing& m : images)
        keys.append(m.key);
    const PdfRequestId id = PdfWorker::instance().render(
        std::move(r), this, [this, keys, area, skipWhenSet](PdfRequestId requestId, QImage image) {
            // A stand-in whose page was drawn sharp first came back undrawn, and is no failure.
            const bool skipped = image.isNull() && skipWhenSet && skipWhenSet->load();
            for (const PdfImageKey& key : keys) {
                const auto it = m_pending.find(key);
                if (it == m_pending.end() || *it != requestId || key.documentId != m_documentId)
                    continue; // superseded request
                m_pending.erase(it);
                if (skipped)
                    continue;
                if (!image.isNull()) {
                    m_cache->insert(key,
                        keys.size() == 1 ? image
                                         : partOf(image, key.tile.translated(-area.topLeft())));
                } else {
                    fail(key.pageIndex);
                }
            }
            emit imageArrived();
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
    emit pageFailed(pageIndex);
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

    // What the pass lacks: the tiles by page and scale in the order the pass asked (a page small
    // enough to be drawn whole counts as tiles), then the stand-in previews, each of which is
    // skipped if its page's tiles were drawn before it.
    QList<Missing> missing = std::move(m_missingTiles);
    m_missingTiles.clear();
    QHash<int, std::shared_ptr<std::atomic<bool>>> tilesDrawn;
    QList<Missing> standIns;
    while (!missing.isEmpty()) {
        const Missing first = missing.takeFirst();
        if (first.standIn) {
            standIns.append(first);
            continue;
        }
        QList<Missing> group {first};
        if (!first.clip.isEmpty()) {
            for (auto it = missing.begin(); it != missing.end();) {
                if (!it->standIn && it->key.pageIndex == first.key.pageIndex
                    && it->key.scaleKey == first.key.scaleKey && !it->clip.isEmpty()
                    && it->fullSize == first.fullSize) {
                    group.append(*it);
                    it = missing.erase(it);
                } else {
                    ++it;
                }
            }
        }
        if (m_pending.contains(first.key))
            continue;
        auto drawn = std::make_shared<std::atomic<bool>>(false);
        tilesDrawn.insert(first.key.pageIndex, drawn);
        request(group, std::move(drawn), nullptr);
    }
    for (const Missing& standIn : std::as_const(standIns)) {
        if (!m_pending.contains(standIn.key))
            request({standIn}, nullptr, tilesDrawn.value(standIn.key.pageIndex));
    }
    return !m_missing && m_pending.isEmpty();
}

} // namespace veloran
