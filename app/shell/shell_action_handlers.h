#pragma once

#include "app/app_core_export.h"

#include <functional>
#include <qcoro/qcorotask.h>

namespace veloran {

class PdfViewerController;
class PdfViewerControllerHolding;

// One document action bound to its viewer (and holder). Each does nothing unless the viewer is
// ready and the move makes sense (a next page exists, …). The page moves keep the zoom and
// announce on the holder that the page has settled; the shell runs them through the holder's
// one-at-a-time navigation. Both objects must outlive the handler.
using PdfActionHandler = std::function<QCoro::Task<>()>;

VELORAN_APP_CORE_EXPORT PdfActionHandler pdfZoomInHandler(PdfViewerController* controller);
VELORAN_APP_CORE_EXPORT PdfActionHandler pdfZoomOutHandler(PdfViewerController* controller);
VELORAN_APP_CORE_EXPORT PdfActionHandler pdfFirstPageHandler(
    PdfViewerController* controller, PdfViewerControllerHolding* holder);
VELORAN_APP_CORE_EXPORT PdfActionHandler pdfPreviousPageHandler(
    PdfViewerController* controller, PdfViewerControllerHolding* holder);
VELORAN_APP_CORE_EXPORT PdfActionHandler pdfNextPageHandler(
    PdfViewerController* controller, PdfViewerControllerHolding* holder);
VELORAN_APP_CORE_EXPORT PdfActionHandler pdfLastPageHandler(
    PdfViewerController* controller, PdfViewerControllerHolding* holder);

} // namespace veloran
