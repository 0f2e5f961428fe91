#pragma once

#include "pdfview/pdf_page_layout.h"
#include "pdfview/pdfview_export.h"

#include <QList>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>

namespace veloran {

// Device pixels of one square tile.
inline constexpr int pdfTileSize = 512;
// Device pixels across of a page's low-resolution stand-in.
inline constexpr qreal pdfPreviewWidth = 160;

// What to draw of one page in view.
//
// Units: `pageRect` in logical pixels of the view (origin at the visible rectangle's top-left
// corner); `originDevice`, `fullSize`, `previewSize` and `tiles` in device pixels. The page's
// origin sits on a whole device pixel so neighbouring tiles meet without seams. `tiles` lie
// inside `fullSize` (the whole page drawn at `scale`) and cover only its visible part.
struct VELORAN_PDFVIEW_EXPORT PdfPagePlan
{
    int pageIndex = 0;
    QRectF pageRect;
    QPointF originDevice;
    QSize fullSize;
    // The whole page at a small scale, shown until (or instead of) the tiles.
    double previewScale = 0;
    QSize previewSize;
    // The preview already has the full resolution: no tiles.
    bool previewIsFinal = false;
    QList<QRect> tiles;
    qreal devicePixelRatio = 1;

    // Where a tile (device pixels inside the page) is drawn, in logical pixels of the view.
    QRectF tileRect(const QRect& tile) const;

    friend bool operator==(const PdfPagePlan&, const PdfPagePlan&) = default;
};

// Render scale (device pixels per layout unit) and the pages to draw, in layout order.
struct VELORAN_PDFVIEW_EXPORT PdfTilePlan
{
    double scale = 0;
    QList<PdfPagePlan> pages;

    friend bool operator==(const PdfTilePlan&, const PdfTilePlan&) = default;
};

// Plans which pages and which tiles of them a view shows. `visible` is the visible area in
// layout units, `zoom` logical pixels per layout unit. A page counts as shown when it comes
// within `reach` layout units of the visible area (room for what is drawn around it, like a
// shadow); only its visible part gets tiles.
VELORAN_PDFVIEW_EXPORT PdfTilePlan planPdfTiles(const PdfPageLayout& layout, const QRectF& visible,
    double zoom, qreal devicePixelRatio, qreal reach = 0);

// The key scale of a render scale, as image caches store it (scale × 1000, rounded).
VELORAN_PDFVIEW_EXPORT int pdfScaleKey(double scale);

} // namespace veloran
