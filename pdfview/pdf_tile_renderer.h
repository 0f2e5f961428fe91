#pragma once

#include "pdfview/pdf_document.h"
#include "pdfview/pdf_image_cache.h"
#include "pdfview/pdf_worker.h"
#include "pdfview/pdfview_export.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <atomic>
#include <memory>

namespace veloran {

struct PdfPagePlan;

// The images one view shows, without the view: asks the PDF worker for what a paint pass
// lacks, keeps arrivals in a byte-budgeted cache, drops requests no longer wanted and
// remembers the pages the engine could not draw, so those are asked for once and reported
// once (pageFailed) instead of on every paint. GUI thread only.
//
// A paint pass is beginPass(), then preview()/tile() for what is in view, then endPass(),
// which requests what the pass lacked: the tiles first, then the previews behind every view's
// tiles. A preview is a stand-in; one whose page's tiles were drawn first is not drawn at all.
class VELORAN_PDFVIEW_EXPORT PdfTileRenderer : public QObject
{
    Q_OBJECT
public:
    explicit PdfTileRenderer(qint64 limitBytes, QObject* parent = nullptr);
    ~PdfTileRenderer() override;

    // A new document forgets every image, request and failure.
    void setDocument(PdfDocumentRef document);
    void setAnnotations(bool annotations) { m_annotations = annotations; }
    PdfImageCache& cache() { return *m_cache; }

    void beginPass();
    // The page's low-resolution stand-in, or null (then requested unless the page failed).
    const QImage* preview(const PdfPagePlan& page);
    // One tile of the page at full resolution, or null (then requested likewise).
    const QImage* tile(const PdfPagePlan& page, double scale, const QRect& tile);
    // Pins what the pass used and cancels requests it no longer wants. True when nothing the
    // pass needed is missing or on its way (a failed page counts as done).
    bool endPass();

    // Drops every request (rendering switched off, view gone).
    void cancelAll();
    int pendingCount() const { return int(m_pending.size()); }
    bool hasFailed(int pageIndex) const { return m_failedPages.contains(pageIndex); }

signals:
    // A requested image arrived (or failed): the view should paint again.
    void imageArrived();
    // The engine could not draw a page (index from 0); told once per page and document.
    void pageFailed(int pageIndex);

private:
    struct Missing
    {
        PdfImageKey key;
        QSize fullSize;
        QRect clip;
        bool standIn = false; // a preview shown only until the page's tiles arrive
    };
    const QImage* find(const PdfImageKey& key, QSize fullSize, QRect clip, bool standIn = false);
    void request(const QList<Missing>& images, std::shared_ptr<std::atomic<bool>> drawn,
        std::shared_ptr<const std::atomic<bool>> skipWhenSet);
    void fail(int pageIndex);

    PdfDocumentRef m_document;
    quint64 m_documentId = 0;
    std::unique_ptr<PdfImageCache> m_cache;
    QHash<PdfImageKey, PdfRequestId> m_pending;
    QSet<int> m_failedPages;
    QList<PdfImageKey> m_wanted;
    QList<Missing> m_missingTiles; // asked for by the pass, requested at its end
    bool m_missing = false;
    bool m_annotations = true;
};

} // namespace veloran
