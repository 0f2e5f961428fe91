#pragma once

#include "app/app_export.h"
#include "app/documents/pdf_document_config.h"
#include "app/navigation_popover/pdf_navigation_popover_config.h"

class QWidget;

namespace veloran {

// What the shell hands a document's navigation popover: the remembered tab and distribution of
// the document's session state, its remembering setters, and the zoom and page handlers bound
// to the holder's viewer.
VELORAN_APP_EXPORT PdfNavigationPopoverConfig pdfNavigationPopoverConfig(
    PdfDocumentType type, PdfViewerControllerHolding* holder, PdfPageLogFunction log);

// Opens the document's navigation popover below `anchor` (the app bar's PDF Navigation button)
// in the popover colours of the anchor's theme. Returns at once.
VELORAN_APP_EXPORT void openPdfNavigationPopover(QWidget* anchor, PdfDocumentType type,
    PdfViewerControllerHolding* holder, PdfPageLogFunction log);

} // namespace veloran
