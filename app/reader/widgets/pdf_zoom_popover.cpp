/*
 * Opens the zoom popover for a document viewer from a coroutine whose frame owns the popover's
 * target.
 */
#include "app/reader/widgets/pdf_zoom_popover.h"

#include "app/reader/pdf_zoom_target.h"
#include "app/zoom/widgets/zoom_popover_body.h"

#include <memory>

namespace veloran {

QCoro::Task<> showPdfZoomPopover(QWidget* anchor, PdfViewerController* controller,
    const ValueNotifier<PdfPageDistribution>* distribution)
{
    auto target = std::make_unique<PdfZoomTarget>(controller, distribution);
    // The popover gets a raw pointer; awaiting it keeps this frame, and so the target, alive until
    // it is done.
    QCoro::Task<> shown = showZoomPopover(anchor, target.get());
    co_await std::move(shown);
}

} // namespace veloran
