/*
 * Turns a page number or a PDF destination into an XYZ destination without a zoom and sends it to
 * the viewer. Two pure functions do the geometry, on values read through PdfNavigableViewer, to
 * which a small adapter fits the real controller. The navigate functions run such a jump inside
 * the holder's serialized navigation and follow it with the settling step. The key hook maps a key
 * to a page and starts the page navigation from there.
 */
#include "app/reader/zoom_preserving_pdf_navigation.h"

#include "app/reader/shared_pdf_viewer_controller_holder.h"
#include "engine/async.h"
#include "pdfview/pdf_viewer_controller.h"

#include <Qt>
#include <algorithm>

namespace veloran {

namespace {

// Distance of a page's start (or a destination) from the view's start edge, in layout units.
constexpr double pageStartInset = 8;

class ControllerViewer : public PdfNavigableViewer
{
public:
    explicit ControllerViewer(PdfViewerController& controller)
        : m_controller(controller)
    { }

    int pageCount() const override { return m_controller.pageCount(); }
    std::optional<int> currentPageNumber() const override
    {
        return m_controller.currentPageNumber();
    }
    QRectF pageRect(int pageIndex) const override { return m_controller.pageRect(pageIndex); }
    QSizeF pageSize(int pageIndex) const override
    {
        const PdfDocumentRef& document = m_controller.document();
        // Without a document the size is empty, which pageKeepingZoomDest takes as not laid out.
        return document ? document->pageSize(pageIndex) : QSizeF();
    }
    QRectF visibleRect() const override { return m_controller.visibleRect(); }
    bool isHorizontal() const override { return m_controller.isHorizontal(); }
    QCoro::Task<bool> goToDest(PdfDest dest) override { return m_controller.goToDest(dest); }

private:
    PdfViewerController& m_controller;
};

// Clamps to the range between the two bounds, whichever is the lower.
double clampBetween(double value, double a, double b)
{
    // std::clamp needs its lower bound first, and the bounds swap when the view is larger than the
    // page. With a page from 0 to 600 and a view 800 wide they are 0 and -200, so the view may
    // start anywhere from -200 to 0 and still holds the whole page.
    return std::clamp(value, std::min(a, b), std::max(a, b));
}

std::optional<PdfDest> pageKeepingZoomDest(const PdfNavigableViewer& viewer, int pageNumber)
{
    const int count = viewer.pageCount();
    if (count <= 0)
        return std::nullopt;
    // Paging keys rely on this clamp: Page Up on page 1 asks for page 0 and gets page 1, and Page
    // Down on the last of 240 asks for 241 and gets 240.
    const int target = std::clamp(pageNumber, 1, count);
    const QRectF targetRect = viewer.pageRect(target - 1);
    const QSizeF targetSize = viewer.pageSize(target - 1);
    if (targetRect.isEmpty() || targetSize.isEmpty())
        return std::nullopt; // not laid out
    std::optional<QRectF> current;
    // Stays empty when there is no current page or it has no rectangle; the position across the
    // scrolling direction is then taken from the view itself.
    if (const std::optional<int> page = viewer.currentPageNumber()) {
        const QRectF rect = viewer.pageRect(*page - 1);
        if (!rect.isEmpty())
            current = rect;
    }
    return zoomPreservingPageDest(
        current, viewer.isHorizontal(), target, targetRect, targetSize, viewer.visibleRect());
}

PdfDest destKeepingZoom(const PdfNavigableViewer& viewer, const PdfDest& destination)
{
    const int index = destination.pageNumber - 1;
    const double height = viewer.pageSize(index).height();
    // The inset is in layout units but the destination in points, so it is divided by the page's
    // scale: a page 792 points high and laid out 1584 high gives 792 × 8 / 1584 = 4 points. The
    // page number is not clamped here, unlike for page jumps.
    const QRectF rect = viewer.pageRect(index);
    // Outside the layout there is no scale; the viewer refuses such a page anyway.
    const double margin = rect.height() > 0 ? height * pageStartInset / rect.height() : 0;
    return zoomPreservingPdfDest(destination, height, margin);
}

QCoro::Task<> goToDestThenSettle(PdfViewerControllerHolding* holder, PdfDest destination)
{
    // The controller is looked up when the holder runs this, not when the navigation is requested,
    // and must not be null then.
    co_await settlePageAfter(holder,
        ZoomPreservingPdfNavigation::goToDestKeepingZoom(*holder->controller(), destination));
}

QCoro::Task<> goToPageThenSettle(PdfViewerControllerHolding* holder, int pageNumber)
{
    co_await settlePageAfter(holder,
        ZoomPreservingPdfNavigation::goToPageKeepingZoom(*holder->controller(), pageNumber));
}

} // namespace

QCoro::Task<bool> ZoomPreservingPdfNavigation::goToPageKeepingZoom(
    PdfViewerController& controller, int pageNumber)
{
    const ControllerViewer viewer(controller);
    const std::optional<PdfDest> dest = pageKeepingZoomDest(viewer, pageNumber);
    if (!dest)
        return readyTask(false);
    // The adapter only reads the layout. The task comes straight from the controller, so it does
    // not depend on this local, which is gone once the function returns.
    return controller.goToDest(*dest);
}

QCoro::Task<bool> ZoomPreservingPdfNavigation::goToPageKeepingZoom(
    PdfNavigableViewer& viewer, int pageNumber)
{
    const std::optional<PdfDest> dest = pageKeepingZoomDest(viewer, pageNumber);
    if (!dest)
        return readyTask(false);
    return viewer.goToDest(*dest);
}

QCoro::Task<bool> ZoomPreservingPdfNavigation::goToDestKeepingZoom(
    PdfViewerController& controller, PdfDest destination)
{
    const ControllerViewer viewer(controller);
    return controller.goToDest(destKeepingZoom(viewer, destination));
}

QCoro::Task<bool> ZoomPreservingPdfNavigation::goToDestKeepingZoom(
    PdfNavigableViewer& viewer, PdfDest destination)
{
    return viewer.goToDest(destKeepingZoom(viewer, destination));
}

PdfDest zoomPreservingPageDest(std::optional<QRectF> currentPageRect, bool horizontal,
    int targetPage, const QRectF& targetPageRect, QSizeF targetPageSize, const QRectF& visibleRect)
{
    const QRectF& t = targetPageRect;
    const QRectF& v = visibleRect;
    double x = 0;
    double y = 0;
    // Along the scrolling direction the view starts 8 units before the page; across it, the view
    // keeps its offset from the current page. In a vertical layout with the current page's left at
    // 0, the view's at 50 and the target's at 20, x becomes 70.
    if (horizontal) {
        x = t.left() - pageStartInset;
        y = currentPageRect ? t.top() + (v.top() - currentPageRect->top()) : v.top();
        y = clampBetween(y, t.top(), t.bottom() - v.height());
    } else {
        y = t.top() - pageStartInset;
        x = currentPageRect ? t.left() + (v.left() - currentPageRect->left()) : v.left();
        x = clampBetween(x, t.left(), t.right() - v.width());
    }
    // Layout units become points, and y is flipped because PDF coordinates grow upwards from the
    // page's bottom. For a page 792 points high, laid out 1584 high with its top at 1000, y = 992
    // gives 792 + 4 = 796, just above the page's top edge.
    const double px = (x - t.left()) * targetPageSize.width() / t.width();
    const double py
        = targetPageSize.height() - (y - t.top()) * targetPageSize.height() / t.height();
    return PdfDest::xyz(targetPage, px, py);
}

PdfDest zoomPreservingPdfDest(const PdfDest& destination, double pageHeight, double margin)
{
    std::optional<double> x;
    std::optional<double> y;
    // Takes only the position from each kind of destination; the zoom of an xyz one is left
    // behind. Kinds without a coordinate fall back to the left edge and the page's top.
    switch (destination.command) {
    case PdfDestCommand::xyz:
        x = destination.param(0);
        y = destination.param(1);
        break;
    case PdfDestCommand::fitH:
    case PdfDestCommand::fitBH:
        y = destination.param(0);
        break;
    case PdfDestCommand::fitV:
    case PdfDestCommand::fitBV:
        x = destination.param(0);
        break;
    case PdfDestCommand::fitR:
        // A fitR rectangle is given as left, bottom, right, top, so its top left corner is in
        // parameters 0 and 3.
        x = destination.param(0);
        y = destination.param(3);
        break;
    case PdfDestCommand::fit:
    case PdfDestCommand::fitB:
    case PdfDestCommand::unknown:
        break;
    }
    // Adding the margin moves the point up, as y grows upwards: a point at 500 with a margin of 4
    // puts the view's top at 504.
    return PdfDest::xyz(destination.pageNumber, x.value_or(0), y.value_or(pageHeight) + margin);
}

QCoro::Task<> navigateToPdfDestinationKeepingZoom(
    PdfViewerControllerHolding& holder, PdfDest destination)
{
    // The callback holds its own copies rather than references to this call's parameters. The
    // holder itself must live until the navigation has ended.
    PdfViewerControllerHolding* h = &holder;
    return holder.runSerializedNavigation(
        [h, destination] { return goToDestThenSettle(h, destination); });
}

QCoro::Task<> navigateToPageKeepingZoom(PdfViewerControllerHolding& holder, int pageNumber)
{
    PdfViewerControllerHolding* h = &holder;
    return holder.runSerializedNavigation(
        [h, pageNumber] { return goToPageThenSettle(h, pageNumber); });
}

std::optional<int> pdfViewerPageKeyTarget(int key, int currentPage, int pageCount, bool shift)
{
    switch (key) {
    case Qt::Key_PageUp:
        return currentPage - 1;
    case Qt::Key_PageDown:
        return currentPage + 1;
    case Qt::Key_Space:
        return shift ? currentPage - 1 : currentPage + 1;
    case Qt::Key_Home:
        return 1;
    case Qt::Key_End:
        return pageCount;
    default:
        return std::nullopt;
    }
}

std::optional<bool> handlePdfViewerPageKey(PdfViewerControllerHolding& holder, int key, bool shift)
{
    const PdfViewerController& controller = *holder.controller();
    if (!controller.isReady())
        return std::nullopt;
    // Checked before the key is looked at, so without a current page even Home and End are left to
    // the viewer, though their targets do not depend on it.
    const std::optional<int> current = controller.currentPageNumber();
    if (!current)
        return std::nullopt;
    const std::optional<int> target
        = pdfViewerPageKeyTarget(key, *current, controller.pageCount(), shift);
    if (!target)
        return std::nullopt;
    detach(navigateToPageKeepingZoom(holder, *target));
    // Answered before the jump's outcome is known, so a jump that fails still counts as a handled
    // key.
    return true;
}

} // namespace veloran
