#pragma once

#include "pdfview/pdf_dest.h"
#include "pdfview/pdfview_export.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace veloran {

// How a page's user space (what a PDF file writes: points, y up, origin wherever the file
// puts it) becomes the page as shown: cut to its visible box, then turned clockwise by its
// rotation. Page space is points from the shown page's top-left corner, y down.
struct VELORAN_PDFVIEW_EXPORT PdfPageGeometry
{
    // The visible box in user space: left, bottom, width, height (y grows upwards).
    QRectF box;
    // Clockwise, one of 0, 90, 180, 270.
    int rotation = 0;

    // The page as shown, in points.
    QSizeF size() const;
    QPointF toPageSpace(QPointF user) const;
    // A user-space rectangle given by two opposite corners.
    QRectF toPageSpace(QPointF userCorner1, QPointF userCorner2) const;
    // A destination written in user space, as PdfDest's operands mean it (the shown page,
    // origin at its bottom-left corner). Turned pages swap the horizontal and vertical fits.
    PdfDest toShownDest(const PdfDest& written) const;

    friend bool operator==(const PdfPageGeometry&, const PdfPageGeometry&) = default;
};

// A rotation as a file writes it (any multiple of 90, negative too) as 0, 90, 180 or 270.
VELORAN_PDFVIEW_EXPORT int normalizedPdfRotation(long long rotate);

} // namespace veloran
