#pragma once

#include "pdfview/pdfview_export.h"

#include <QList>
#include <QRectF>
#include <QSizeF>

namespace veloran {

// Where the pages stand in the viewer's document space.
//
// Units: layout units (the viewer's document coordinates). Page sizes go in as points and
// one point is one layout unit, so a zoom of 1 shows one point per logical pixel.
// `pageRects[i]` is page index i (from 0).
struct VELORAN_PDFVIEW_EXPORT PdfPageLayout
{
    QList<QRectF> pageRects;
    QSizeF documentSize;

    friend bool operator==(const PdfPageLayout&, const PdfPageLayout&) = default;
};

// One column of pages, `margin` around and between them, each centred horizontally in a band
// as wide as the widest page plus two margins.
VELORAN_PDFVIEW_EXPORT PdfPageLayout verticalSinglePageLayout(
    const QList<QSizeF>& pageSizes, qreal margin = 8);

// Two-page spreads scrolling down: page 0 alone in the right-hand column, then (1, 2),
// (3, 4), … with the odd page on the left against an 8-wide gutter; each page centred
// vertically in its row; 8 around and between rows.
VELORAN_PDFVIEW_EXPORT PdfPageLayout verticalDoublePageLayout(const QList<QSizeF>& pageSizes);

// One row of pages scrolling sideways, 8 around and between them, each centred vertically in
// a band as tall as the tallest page plus 16.
VELORAN_PDFVIEW_EXPORT PdfPageLayout horizontalSinglePageLayout(const QList<QSizeF>& pageSizes);

} // namespace veloran
