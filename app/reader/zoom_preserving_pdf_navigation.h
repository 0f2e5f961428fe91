#pragma once

#include "app/app_core_export.h"
#include "pdfview/pdf_dest.h"

#include <QRectF>
#include <QSizeF>
#include <optional>
#include <qcoro/qcorotask.h>

namespace veloran {

class PdfViewerController;
class PdfViewerControllerHolding;

// What zoom-keeping navigation reads from a viewer and asks of it; PdfViewerController is
// adapted to it. Units: layout units for rectangles, points for page sizes, pages from 1
// and page indexes from 0.
class VELORAN_APP_CORE_EXPORT PdfNavigableViewer
{
public:
    virtual ~PdfNavigableViewer() = default;

    virtual int pageCount() const = 0;
    virtual std::optional<int> currentPageNumber() const = 0;
    // An empty rectangle for a page outside the layout.
    virtual QRectF pageRect(int pageIndex) const = 0;
    virtual QSizeF pageSize(int pageIndex) const = 0;
    virtual QRectF visibleRect() const = 0;
    // Pages run sideways: a page's start is its left edge.
    virtual bool isHorizontal() const = 0;
    virtual QCoro::Task<bool> goToDest(PdfDest dest) = 0;
};

// Moves a viewer to a page or a PDF destination without changing its zoom: the page's start
// lands 8 layout units inside the view, and the position across the scrolling direction
// within the page is kept (clamped so that the view stays over the page).
class VELORAN_APP_CORE_EXPORT ZoomPreservingPdfNavigation
{
public:
    ZoomPreservingPdfNavigation() = delete;

    // Completes with the viewer's answer; false when the document has no pages or is not
    // laid out. The page number is clamped to the document. The viewer must outlive the task.
    static QCoro::Task<bool> goToPageKeepingZoom(PdfViewerController& controller, int pageNumber);
    static QCoro::Task<bool> goToPageKeepingZoom(PdfNavigableViewer& viewer, int pageNumber);

    // The destination's point 8 layout units below the top of the view (the top of its page
    // when it has no vertical position). A page outside the document fails as the viewer
    // fails for it.
    static QCoro::Task<bool> goToDestKeepingZoom(
        PdfViewerController& controller, PdfDest destination);
    static QCoro::Task<bool> goToDestKeepingZoom(PdfNavigableViewer& viewer, PdfDest destination);
};

// The XYZ destination (no zoom) that shows `targetPage` the way goToPageKeepingZoom does.
// `currentPageRect` is none when there is no current page in the layout.
VELORAN_APP_CORE_EXPORT PdfDest zoomPreservingPageDest(std::optional<QRectF> currentPageRect,
    bool horizontal, int targetPage, const QRectF& targetPageRect, QSizeF targetPageSize,
    const QRectF& visibleRect);

// The XYZ destination (no zoom) on the same page that puts the destination's point `margin`
// points below the top of the view; `pageHeight` is in points.
VELORAN_APP_CORE_EXPORT PdfDest zoomPreservingPdfDest(
    const PdfDest& destination, double pageHeight, double margin);

// Goes to the destination through the holder's one-at-a-time navigation, then announces that
// the page has settled. Dropped while another navigation of the document runs.
VELORAN_APP_CORE_EXPORT QCoro::Task<> navigateToPdfDestinationKeepingZoom(
    PdfViewerControllerHolding& holder, PdfDest destination);
// The same for a page.
VELORAN_APP_CORE_EXPORT QCoro::Task<> navigateToPageKeepingZoom(
    PdfViewerControllerHolding& holder, int pageNumber);

// The page a paging key leads to (Qt key codes): Page Up and Shift+Space one back, Page Down
// and Space one on, Home the first, End the last; none for other keys. Not clamped.
VELORAN_APP_CORE_EXPORT std::optional<int> pdfViewerPageKeyTarget(
    int key, int currentPage, int pageCount, bool shift);

// The viewer's key hook: starts, without waiting, the navigation for a paging key and answers
// true (also when the navigation is dropped because another one runs); none when the viewer
// should handle the key itself or is not ready.
VELORAN_APP_CORE_EXPORT std::optional<bool> handlePdfViewerPageKey(
    PdfViewerControllerHolding& holder, int key, bool shift);

} // namespace veloran
