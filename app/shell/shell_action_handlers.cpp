/*
 * Builds the zoom and page-move callbacks for a document viewer. Each public function returns a
 * lambda holding guarded pointers; when run, it tests the viewer's state at that moment and either
 * starts the move or ends at once. The four page moves share pageHandler() and movePage(), the two
 * zooms share zoomStep().
 */
#include "app/shell/shell_action_handlers.h"

#include "app/reader/shared_pdf_viewer_controller_holder.h"
#include "app/reader/zoom_preserving_pdf_navigation.h"
#include "engine/async.h"
#include "pdfview/pdf_viewer_controller.h"

#include <QPointer>

namespace veloran {

namespace {

// The pointer is taken by value so that the coroutine's frame has its own copy and does not depend
// on the lambda that started it.
QCoro::Task<> zoomStep(QPointer<PdfViewerController> controller, bool up)
{
    if (!controller || !controller->isReady())
        co_return;
    if (up)
        co_await controller->zoomUp();
    else
        co_await controller->zoomDown();
}

QCoro::Task<> goToPageAndSettle(
    QPointer<PdfViewerController> controller, QPointer<PdfViewerControllerHolding> holder, int page)
{
    // The move's task goes into settlePageAfter(), and awaiting the outer task keeps this
    // coroutine open until that completes.
    if (controller)
        co_await settlePageAfter(
            holder, ZoomPreservingPdfNavigation::goToPageKeepingZoom(*controller, page));
}

enum class PageMove { first, previous, next, last };

// Decided when the handler runs, so a move that makes no sense starts nothing.
QCoro::Task<> movePage(QPointer<PdfViewerController> controller,
    QPointer<PdfViewerControllerHolding> holder, PageMove move)
{
    if (!controller || !controller->isReady())
        return readyTask();
    const int count = controller->pageCount();
    const std::optional<int> current = controller->currentPageNumber();
    switch (move) {
    case PageMove::first:
        return goToPageAndSettle(controller, holder, 1);
    case PageMove::last:
        return goToPageAndSettle(controller, holder, count);
    case PageMove::previous:
        // Pages count from 1, so page 1 has no previous one; an unknown current page also starts
        // nothing.
        if (!current || *current <= 1)
            return readyTask();
        return goToPageAndSettle(controller, holder, *current - 1);
    case PageMove::next:
        // With 12 pages, page 11 moves to 12 and page 12 stays.
        if (!current || *current >= count)
            return readyTask();
        return goToPageAndSettle(controller, holder, *current + 1);
    }
    // Reached only by a value outside the enumeration; each case above returns.
    return readyTask();
}

PdfActionHandler pageHandler(
    PdfViewerController* controller, PdfViewerControllerHolding* holder, PageMove move)
{
    // QPointer turns null when its object is destroyed, which movePage() tests for the viewer.
    return [controller = QPointer<PdfViewerController>(controller),
               holder = QPointer<PdfViewerControllerHolding>(holder),
               move] { return movePage(controller, holder, move); };
}

} // namespace

PdfActionHandler pdfZoomInHandler(PdfViewerController* controller)
{
    return [controller = QPointer<PdfViewerController>(controller)] {
        return zoomStep(controller, true);
    };
}

PdfActionHandler pdfZoomOutHandler(PdfViewerController* controller)
{
    return [controller = QPointer<PdfViewerController>(controller)] {
        return zoomStep(controller, false);
    };
}

PdfActionHandler pdfFirstPageHandler(
    PdfViewerController* controller, PdfViewerControllerHolding* holder)
{
    return pageHandler(controller, holder, PageMove::first);
}

PdfActionHandler pdfPreviousPageHandler(
    PdfViewerController* controller, PdfViewerControllerHolding* holder)
{
    return pageHandler(controller, holder, PageMove::previous);
}

PdfActionHandler pdfNextPageHandler(
    PdfViewerController* controller, PdfViewerControllerHolding* holder)
{
    return pageHandler(controller, holder, PageMove::next);
}

PdfActionHandler pdfLastPageHandler(
    PdfViewerController* controller, PdfViewerControllerHolding* holder)
{
    return pageHandler(controller, holder, PageMove::last);
}

} // namespace veloran
