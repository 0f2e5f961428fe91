#pragma once

#include "pdfview/pdf_text_match.h"
#include "pdfview/pdfview_export.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <QSizeF>

class QPainter;

namespace veloran {

// The fills of search matches drawn over a page.
struct PdfMatchColors
{
    QColor match = QColor(255, 235, 59, 110);
    QColor currentMatch = QColor(255, 152, 0, 150);
};

// Fills the boxes of a page's matches (the current one in its own colour). The page of
// `pagePoints` points stands at `pageRect` in the painter's coordinates; boxes are in page space.
// Draws nothing for a page without a size.
VELORAN_PDFVIEW_EXPORT void paintPdfPageMatches(QPainter& painter, const QRectF& pageRect,
    QSizeF pagePoints, const QList<PdfPageMatch>& matches, const PdfMatchColors& colors = {});

} // namespace veloran
