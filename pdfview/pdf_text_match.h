#pragma once

#include "pdfview/pdfview_export.h"

#include <QList>
#include <QRectF>
#include <QString>

namespace veloran {

// One match of a text search.
//
// `pageNumber` counts from 1. Offsets are UTF-16 offsets into the page's text (as returned
// by the engine's getAllText): the match is [start, end); `context` is the page text from
// `contextStart`, up to the context length before and after the match. `bounds` are the
// match's boxes in page space (points, origin at the page's top-left corner, y down), one per
// line it spans; they are empty until the search has measured the match's page (see
// PdfTextSearch::ensureMatchBounds).
struct VELORAN_PDFVIEW_EXPORT PdfTextMatch
{
    int pageNumber = 1;
    int start = 0;
    int end = 0;
    int contextStart = 0;
    QString context;
    QList<QRectF> bounds;

    friend bool operator==(const PdfTextMatch&, const PdfTextMatch&) = default;
};

// One match on a page as a view draws it: its boxes in page space (empty until measured) and
// whether it is the current match.
struct PdfPageMatch
{
    QList<QRectF> bounds;
    bool current = false;

    friend bool operator==(const PdfPageMatch&, const PdfPageMatch&) = default;
};

} // namespace veloran
