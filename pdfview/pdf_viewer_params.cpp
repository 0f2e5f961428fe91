/*
 * Lays out pages through layoutPages when set, passing it the sizes but not margin.
 */
#include "pdfview/pdf_viewer_params.h"

namespace veloran {

PdfPageLayout PdfViewerParams::layoutFor(const QList<QSizeF>& pageSizes) const
{
    if (layoutPages)
        return layoutPages(pageSizes);
    return verticalSinglePageLayout(pageSizes, margin);
}

} // namespace veloran
