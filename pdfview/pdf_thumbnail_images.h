#pragma once

#include "pdfview/pdf_document.h"
#include "pdfview/pdf_image_cache.h"
#include "pdfview/pdf_worker.h"
#include "pdfview/pdfview_export.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QSize>
#include <memory>

namespace veloran {

class PdfImageCacheBudget;

// Whole-page images of one document for a strip of thumbnails. Pages are rendered on the PDF
// worker at thumbnail priority (below the lens and the viewer), only when a view asks for a page
// it shows, at most `maxDpi` dots per inch; they are kept in a byte-budgeted cache that may share
// its budget with the viewers', and the pages in view are pinned. Requests for pages that left
// the view are cancelled. GUI thread only.
class VELORAN_PDFVIEW_EXPORT PdfThumbnailImages : public QObject
{
    Q_OBJECT
public:
    PdfThumbnailImages(PdfDocumentRef document, qint64 limitBytes,
        std::shared_ptr<PdfImageCacheBudget> sharedBudget = nullptr, QObject* parent = nullptr);
    ~PdfThumbnailImages() override;

    const PdfDocumentRef& document() const { return m_document; }
    void setMaxDpi(qreal dpi) { m_maxDpi = dpi; }
    qreal maxDpi() const { return m_maxDpi; }

    // Pixels of page `pageIndex` (from 0) drawn to fit `box` (device pixels), never above
    // maxDpi; empty for a page outside the document.
    QSize imageSize(int pageIndex, QSizeF box) const;
    // The page's image at that size, or null: then it is requested unless it is on its way or
    // the engine could not draw it.
    const QImage* image(int pageIndex, QSize pixels);
    // The pages in view now (from 0): their images are pinned, and requests for other pages are
    // cancelled.
    void setVisiblePages(const QSet<int>& pageIndexes);

    bool hasFailed(int pageIndex) const { return m_failed.contains(pageIndex); }
    int pendingCount() const { return int(m_pending.size()); }
    // Renders asked of the worker, per page (tests and diagnostics).
    const QHash<int, int>& renderCounts() const { return m_renderCounts; }
    PdfImageCache& cache() { return m_cache; }

signals:
    // A page's image arrived, or the engine could not draw it.
    void imageArrived(int pageIndex);

private:
    PdfImageKey keyFor(int pageIndex, QSize pixels) const;

    PdfDocumentRef m_document;
    PdfImageCache m_cache;
    qreal m_maxDpi = 300;
    QHash<PdfImageKey, PdfRequestId> m_pending;
    QSet<int> m_failed;
    QSet<int> m_visible;
    QHash<int, PdfImageKey> m_shownKeys; // the size each page was last asked for
    QHash<int, int> m_renderCounts;
};

} // namespace veloran
