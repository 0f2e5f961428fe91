/*
 * Turns requests for page thumbnails into worker renders and cached images. A view sizes a page
 * with imageSize, asks for it with image, and on a miss gets null and an imageArrived signal once
 * the render is done. Renders under way are keyed by page and pixel width, failures by page alone.
 * setVisiblePages then cancels what scrolled away and pins the latest size asked of each page in
 * view.
 */
#include "pdfview/pdf_thumbnail_images.h"

#include <QList>
#include <algorithm>
#include <cmath>

namespace veloran {

PdfThumbnailImages::PdfThumbnailImages(PdfDocumentRef document, qint64 limitBytes,
    std::shared_ptr<PdfImageCacheBudget> sharedBudget, QObject* parent)
    : QObject(parent)
    , m_document(std::move(document))
    , m_cache(limitBytes, std::move(sharedBudget))
{ }

PdfThumbnailImages::~PdfThumbnailImages()
{
    for (const PdfRequestId id : std::as_const(m_pending))
        PdfWorker::instance().cancel(id);
}

QSize PdfThumbnailImages::imageSize(int pageIndex, QSizeF box) const
{
    const QSizeF points = m_document ? m_document->pageSize(pageIndex) : QSizeF();
    if (points.isEmpty() || box.isEmpty())
        return {};
    const QSizeF fitted = points.scaled(box, Qt::KeepAspectRatio);
    // A point is 1/72 inch, so m_maxDpi / 72 is the largest pixels-per-point scale. A page of 612
    // x 792 points in a box of 153 x 198 gets scale 0.25; at 300 dpi the scale stops at about
    // 4.17, however large the box.
    const qreal scale = std::min(fitted.width() / points.width(), m_maxDpi / 72.0);
    // Rounding noise never adds a pixel.
    return QSize(std::max(1, int(std::ceil(points.width() * scale - 1e-6))),
        std::max(1, int(std::ceil(points.height() * scale - 1e-6))));
}

PdfImageKey PdfThumbnailImages::keyFor(int pageIndex, QSize pixels) const
{
    // The width in pixels names the size: a page's height follows from it.
    return PdfImageKey {m_document ? m_document->id() : 0, pageIndex, pixels.width(), QRect()};
}

const QImage* PdfThumbnailImages::image(int pageIndex, QSize pixels)
{
    if (!m_document || pixels.isEmpty() || pageIndex < 0 || pageIndex >= m_document->pageCount())
        return nullptr;
    const PdfImageKey key = keyFor(pageIndex, pixels);
    // Recorded before the cache lookup, so that setVisiblePages pins the newest size even while
    // its image is still being rendered.
    m_shownKeys.insert(pageIndex, key);
    if (const QImage* found = m_cache.find(key))
        return found;
    if (m_failed.contains(pageIndex) || m_pending.contains(key))
        return nullptr;
    PdfRenderRequest request;
    request.document = m_document;
    request.pageIndex = pageIndex;
    request.fullSize = pixels;
    request.priority = PdfWorkPriority::thumbnail;
    ++m_renderCounts[pageIndex];
    const PdfRequestId id = PdfWorker::instance().render(
        std::move(request), this, [this, key](PdfRequestId arrived, QImage image) {
            // A result counts only while its own id is still stored for the key; one whose request
            // was cancelled, or replaced by a later request for the same key, is dropped without a
            // signal.
            const auto it = m_pending.constFind(key);
            if (it == m_pending.constEnd() || *it != arrived)
                return;
            m_pending.erase(it);
            if (image.isNull())
                m_failed.insert(key.pageIndex);
            else
                m_cache.insert(key, std::move(image));
            emit imageArrived(key.pageIndex);
        });
    m_pending.insert(key, id);
    return nullptr;
}

void PdfThumbnailImages::setVisiblePages(const QSet<int>& pageIndexes)
{
    m_visible = pageIndexes;
    QList<PdfImageKey> pinned;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (!m_visible.contains(it.key().pageIndex)) {
            PdfWorker::instance().cancel(it.value());
            it = m_pending.erase(it);
        } else {
            ++it;
        }
    }
    // A page that image was never asked for has no key yet and is pinned by a later call.
    for (const int page : std::as_const(m_visible)) {
        if (const auto shown = m_shownKeys.constFind(page); shown != m_shownKeys.constEnd())
            pinned.append(*shown);
    }
    m_cache.setPinned(pinned);
}

} // namespace veloran
