#pragma once

#include "pdfview/pdf_dest.h"
#include "pdfview/pdf_document.h"
#include "pdfview/pdf_page_layout.h"
#include "pdfview/pdf_viewer_params.h"
#include "pdfview/pdfview_export.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <optional>
#include <qcoro/qcorotask.h>

namespace veloran {

// The state of one document viewer: document, layout, zoom and scroll position, and the
// operations on them. It needs no widget: a PdfViewerWidget attached to it reports its
// viewport's size, screen position and visibility as plain values and paints what the
// controller says; without one, setViewSize() plays the viewport (tests, headless use).
// GUI thread only.
//
// Units and numbering:
// - document coordinates = layout units (PdfPageLayout); zoom z shows one layout unit as z
//   logical pixels;
// - widget coordinates = logical pixels of the viewport, origin at its top-left corner;
// - PDF page coordinates = points, origin at the shown page's bottom-left corner, y up
//   (PdfDest);
// - page space = points, origin at the page's top-left corner, y down (links, text boxes);
// - `pageNumber` counts from 1, `pageIndex` from 0.
//
// When the document is smaller than the view on an axis it is centred on that axis;
// otherwise the view never leaves the document.
class VELORAN_PDFVIEW_EXPORT PdfViewerController : public QObject
{
    Q_OBJECT
public:
    static constexpr double maximumScale = 8.0;

    explicit PdfViewerController(QObject* parent = nullptr);
    ~PdfViewerController() override;

    // --- document ---------------------------------------------------------------------
    // Opens a file on the PDF worker and shows it (replacing any document). Emits
    // loadProgress (0 at once, then as the file is read, up to its size), then
    // documentLoadFinished(ok) (and documentChanged when it opened).
    // Completes with whether it opened; the failure text is loadError(). A newer open or
    // setDocument() supersedes an open still running (which then completes false).
    QCoro::Task<bool> openFile(QString filePath);
    // Shows an opened document (shared with others); null closes the current one.
    void setDocument(PdfDocumentRef document);
    const PdfDocumentRef& document() const { return m_document; }
    const QString& loadError() const { return m_loadError; }

    // --- parameters and viewport ------------------------------------------------------
    const PdfViewerParams& params() const { return m_params; }
    // New parameters that lay the pages out differently keep the current page's start in
    // view; parameters with the same layout leave the position and zoom exactly as they are.
    void setParams(PdfViewerParams params);
    // Viewport size in logical pixels (set by the widget).
    void setViewSize(QSizeF size);
    QSizeF viewSize() const { return m_viewSize; }
    // The view that reports its values: attachView() makes a new one the reporter (the last
    // view made for this controller wins) and answers its token; detachView() forgets the
    // view's position and visibility unless a newer view has taken over.
    quint64 attachView();
    void detachView(quint64 view);
    bool isViewAttached(quint64 view) const { return view != 0 && view == m_attachedView; }
    // Some view shows this controller's document (and so will draw its pages).
    bool hasAttachedView() const { return m_attachedView != 0; }
    // Screen position of the view's top-left corner, which maps widget coordinates to global
    // ones (set by the widget; the origin while there is none).
    void setViewGlobalOrigin(QPointF origin);
    QPointF viewGlobalOrigin() const { return m_viewGlobalOrigin; }
    // Whether the view is on screen, so that a change will be shown in a coming frame (set by
    // the widget; false while there is none).
    void setViewShown(bool shown);
    bool isViewShown() const { return m_viewShown; }
    // Asks the attached view to paint again (something drawn over the pages changed).
    void requestRepaint();

    // --- state ------------------------------------------------------------------------
    // A document is loaded and laid out in a viewport of non-zero size.
    bool isReady() const;
    int pageCount() const;
    // The page with the largest visible area (ties to the lower page), or the page a
    // navigation just went to until the view moves otherwise; none while not ready.
    std::optional<int> currentPageNumber() const;
    const PdfPageLayout& layout() const { return m_layout; }
    QSizeF documentSize() const { return m_layout.documentSize; }
    // Layout rectangle of a page; an empty rectangle for an index outside the layout.
    QRectF pageRect(int pageIndex) const;
    // Whether pages run sideways (page anchor `left`).
    bool isHorizontal() const { return m_params.pageAnchor == PdfPageAnchor::left; }

    // --- zoom -------------------------------------------------------------------------
    double zoom() const { return m_zoom; }
    // Scale at which the layout fills the view across its scrolling direction.
    double coverScale() const;
    // Scale at which the largest page (with its margins) fits whole; never above cover.
    double minScale() const;
    double maxScale() const { return maximumScale; }
    // The zoom steps that zoomUp/zoomDown walk: the next one above/below the current zoom
    // within [minScale, maxScale], or none at the end.
    std::optional<double> nextZoomStep(bool up) const;

    // --- position ---------------------------------------------------------------------
    // Visible area in document coordinates.
    QRectF visibleRect() const;
    // Document point at the centre of the view.
    QPointF centerPosition() const;

    // --- operations (each completes once applied; they do nothing while not ready) ------
    // Zooms to `zoom` (clamped to [minScale, maxScale]) with `center` (document
    // coordinates) at the centre of the view.
    QCoro::Task<> setZoom(QPointF center, double zoom);
    // Zooms keeping the document point under `widgetPoint` where it is.
    QCoro::Task<> zoomAt(QPointF widgetPoint, double zoom);
    QCoro::Task<> zoomUp();
    QCoro::Task<> zoomDown();
    // Goes to a destination; completes true when it moved, false when the document has no
    // pages or the viewer is not ready. A page outside the document throws
    // std::out_of_range. XYZ puts (left, top) at the view's top-left corner (a missing
    // operand keeps that axis) and changes the zoom only when it gives one above 0.
    QCoro::Task<bool> goToDest(PdfDest dest);
    // Puts the page's start at the view's start edge, keeping the zoom.
    QCoro::Task<bool> goToPage(int pageNumber);
    // Scrolls so that `rect` (document coordinates) is in view, centring it when it is not
    // already wholly visible, and makes `pageNumber` the current page.
    QCoro::Task<bool> goToRect(QRectF rect, int pageNumber);
    // Immediate scrolling: top-left view corner in document coordinates; by logical pixels.
    void scrollTo(QPointF topLeft);
    void scrollBy(QPointF deltaPixels);

    // --- coordinate conversion ----------------------------------------------------------
    QPointF documentToWidget(QPointF point) const;
    QPointF widgetToDocument(QPointF point) const;
    QRectF documentToWidget(const QRectF& rect) const;
    QRectF widgetToDocument(const QRectF& rect) const;
    // Global (screen) coordinates through the view's screen position; widget coordinates
    // when no view has reported one.
    QPointF documentToGlobal(QPointF point) const;
    QPointF globalToDocument(QPointF point) const;
    // PDF page coordinates of a page ↔ document coordinates.
    QPointF pageToDocument(int pageIndex, QPointF pdfPoint) const;
    QPointF documentToPage(int pageIndex, QPointF point) const;
    // Page space ↔ document coordinates.
    QRectF pageSpaceToDocument(int pageIndex, const QRectF& rect) const;
    QRectF documentToPageSpace(int pageIndex, const QRectF& rect) const;
    // The page under a document point, if any.
    std::optional<int> pageIndexAt(QPointF point) const;

signals:
    // Any change of what the controller reports (ready, document, layout, zoom, position,
    // current page). Finer signals follow for the one that changed.
    void changed();
    void readyChanged(bool ready);
    void documentChanged();
    void documentLoadFinished(bool ok);
    void loadProgress(qint64 bytesLoaded, qint64 totalBytes);
    void layoutChanged();
    void paramsChanged();
    void zoomChanged(double zoom);
    void visibleRectChanged(const QRectF& rect);
    // 0 when there is no current page.
    void currentPageChanged(int pageNumber);
    // The attached view should paint again (see requestRepaint()).
    void repaintRequested();

private:
    // Lays the pages out anew, keeping the page `keepPageIndex` where it stood in the view.
    void relayout(std::optional<int> keepPageIndex, std::optional<int> pinnedPage);
    void applyView(QPointF topLeft, double zoom, std::optional<int> pinnedPage);
    QPointF clampTopLeft(QPointF topLeft, double zoom) const;
    std::optional<int> computeCurrentPageIndex() const;
    void notify(bool layoutChanged, bool paramsChanged);
    void updateReady();

    PdfDocumentRef m_document;
    QMetaObject::Connection m_sizesConnection;
    QString m_loadError;
    quint64 m_openGeneration = 0;
    PdfViewerParams m_params;
    PdfPageLayout m_layout;
    QSizeF m_viewSize;
    quint64 m_attachedView = 0;
    quint64 m_lastViewToken = 0;
    QPointF m_viewGlobalOrigin;
    bool m_viewShown = false;
    double m_zoom = 1.0;
    QPointF m_topLeft; // document point at the view's top-left corner
    std::optional<int> m_pinnedPage; // page index set by a navigation
    std::optional<int> m_currentPage; // page index last reported
    bool m_ready = false;
    bool m_zoomFollowsCover = true; // keeps fitting the view until the user zooms
    bool m_positioned = false; // the view has been placed since the document opened
    QRectF m_lastVisible;
    double m_lastZoom = 0;
};

} // namespace veloran
