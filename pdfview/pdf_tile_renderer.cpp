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
    request(key, fullSize, clip);
    return nullptr;
}

void PdfTileRenderer::request(const PdfImageKey& key, QSize fullSize, QRect clip)
{
    if (!m_document || m_pending.contains(key))
        return;
    PdfRenderRequest r;
    r.document = m_document;
    r.pageIndex = key.pageIndex;
    r.fullSize = fullSize;
    r.clip = clip;
    r.annotations = m_annotations;
    r.priority = PdfWorkPriority::viewer;
    const PdfRequestId id = PdfWorker::instance().render(
        std::move(r), this, [this, key](PdfRequestId requestId, QImage image) {
            const auto it = m_pending.find(key);
            if (it == m_pending.end() || *it != requestId || key.documentId != m_documentId)
                return; // superseded request
            m_pending.erase(it);
            if (!image.isNull()) {
                m_cache->insert(key, std::move(image));
            } else if (!m_failedPages.contains(key.pageIndex)) {
                // The engine gives no reason; asking again would fail the same way.
                m_failedPages.insert(key.pageIndex);
                qWarning().noquote()
                    << "PDF page" << key.pageIndex + 1 << "of"
                    << (m_document ? m_document->filePath() : QString()) << "could not be drawn";
                for (auto p = m_pending.begin(); p != m_pending.end();) {
                    if (p.key().pageIndex == key.pageIndex) {
                        PdfWorker::instance().cancel(*p);
                        p = m_pending.erase(p);
                    } else {
                        ++p;
                    }
                }
                Q_EMIT pageFailed(key.pageIndex);
            }
            Q_EMIT imageArrived();
        });
    m_pending.insert(key, id);
}

bool PdfTileRenderer::endPass()
{
    m_cache->setPinned(m_wanted);
    // Requests for images no longer on screen are dropped.
    const QSet<PdfImageKey> wanted(m_wanted.begin(), m_wanted.end());
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (!wanted.contains(it.key())) {
            PdfWorker::instance().cancel(*it);
            it = m_pending.erase(it);
        } else {
            ++it;
        }
    }
    return !m_missing && m_pending.isEmpty();
}

} // namespace veloran
