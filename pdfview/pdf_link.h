#pragma once

#include "pdfview/pdf_dest.h"
#include "pdfview/pdfview_export.h"

#include <QList>
#include <QRectF>
#include <QUrl>
#include <optional>

namespace veloran {

// One link of a page: where it can be clicked and where it leads.
//
// `rects` are in page space: points with the origin at the page's top-left corner and y
// growing downwards (the same space as text selection boxes), one per annotation
// rectangle. A link leads either inside the document (`dest`) or to an address (`url`);
// a link with neither does nothing.
struct VELORAN_PDFVIEW_EXPORT PdfLink
{
    QList<QRectF> rects;
    std::optional<PdfDest> dest;
    QUrl url;

    friend bool operator==(const PdfLink&, const PdfLink&) = default;
};

} // namespace veloran
