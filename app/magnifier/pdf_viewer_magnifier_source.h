#pragma once

#include "app/app_core_export.h"
#include "app/magnifier/pdf_magnifier_tiles.h"
#include "app/reader/shared_pdf_viewer_controller_holder.h"
#include "pdfview/pdf_text_match.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <optional>
#include <qcoro/qcorotask.h>

namespace veloran {

class PdfViewerController;

// The marks over one page, in its space (points): none when the page has no size.
struct PdfMagnifierPageOverlays
{
    QSizeF pagePoints;
    QList<QRectF> linkBoxes;
    QList<PdfPageMatch> matches;
};

// What the magnifying glass needs of a document's viewer, without widgets: coordinate
// conversion, the page layout, renders of page parts at the lens's scale (on the PDF worker,
// ahead of everything else) and the links and search matches drawn over them. Tells
// `changed` whenever the viewer scrolls or zooms, the document's searcher or its matches
// change, or a page's links arrive. Everything answers none or nothing while the viewer is
// not ready. GUI thread only.
//
// Points called "global" are screen coordinates (as PdfViewerController's); document
// coordinates are the viewer's layout units.
class VELORAN_APP_CORE_EXPORT PdfViewerMagnifierSource : public QObject
{
    Q_OBJECT

public:
    explicit PdfViewerMagnifierSource(
        PdfViewerControllerHolding* holder, QObject* parent = nullptr);
    ~PdfViewerMagnifierSource() override;

    PdfViewerControllerHolding* holder() const { return m_holder; }
    const PdfTextSearcherRef& searcher() const { return m_searcher; }
    bool isDisposed() const { return m_disposed; }
    // Stops listening; the source tells nothing more.
    void dispose();

    bool isReady() const;
    std::optional<QPointF> globalToDocument(QPointF global) const;
    std::optional<QPointF> documentToGlobal(QPointF document) const;
    // The layout rectangle of every page; empty while not ready.
    QList<QRectF> pageRects() const;
    // The viewer's zoom; 1 while not ready.
    double zoom() const;
    // The shown document (null while none).
    PdfDocumentRef document() const;

    // The tile's pixels of its page, opaque white below, at the lens's priority; a null image
    // when the page does not exist or cannot be drawn.
    QCoro::Task<QImage> render(PdfMagnifierTile tile);
    // What the lens draws over the page: its links' boxes when `withLinks` (once loaded; asked
    // for on the first call) and the searcher's matches (their boxes asked for when shown).
    PdfMagnifierPageOverlays overlays(int pageIndex, bool withLinks);

signals:
    void changed();

private:
    void followSearcher();
    // The page's links, or none (then asked for once, when the page exists).
    const QList<PdfLink>* linksOf(int pageIndex);

    QPointer<PdfViewerControllerHolding> m_holder;
    QPointer<PdfViewerController> m_controller;
    PdfTextSearcherRef m_searcher;
    QObject* m_searcherContext = nullptr;
    QList<QMetaObject::Connection> m_connections;
    QSet<int> m_loadingLinks;
    bool m_disposed = false;
};

} // namespace veloran
