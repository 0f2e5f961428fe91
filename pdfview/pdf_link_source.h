#pragma once

#include "pdfview/pdf_link.h"
#include "pdfview/pdf_page_geometry.h"
#include "pdfview/pdfview_export.h"

#include <QList>
#include <optional>

namespace veloran {

// Reads the links of a document's pages. The PDF engine's public API has no access to link
// annotations, so links come through this seam; see QpdfLinkSource for the reader we use.
// Implementations are called off the GUI thread, from any thread.
class VELORAN_PDFVIEW_EXPORT PdfLinkSource
{
public:
    virtual ~PdfLinkSource() = default;
    // The links of a page (index from 0), in annotation order. Rectangles are in page space
    // (points, top-left origin, rotation applied); destinations as in PdfDest.
    virtual QList<PdfLink> linksOfPage(int pageIndex) = 0;
    // The page's visible box and rotation; none when the file cannot say.
    virtual std::optional<PdfPageGeometry> pageGeometry(int pageIndex) = 0;
};

} // namespace veloran
