#pragma once

#include "app/documents/per_pdf_document.h"

namespace veloran {

class PdfDownloadService;
class PdfViewerControllerHolding;

// What the run keeps for one document: the service that downloads and caches it, and the holder
// of the viewer that shows it. Neither is owned; null: the document has none.
struct PdfDocumentBundle
{
    PdfDownloadService* downloadService = nullptr;
    PdfViewerControllerHolding* holder = nullptr;
};

using PdfDocumentBundles = PerPdfDocument<PdfDocumentBundle>;

} // namespace veloran
