#pragma once

#include "app/app_core_export.h"

#include <QList>
#include <QRectF>

namespace veloran {

// The part of one page that the lens needs, in pixels of the page drawn at the lens's scale:
// the page would be `fullWidth` × `fullHeight`; the tile is the pixel rectangle (x, y, width,
// height) inside it. Page index from 0.
struct VELORAN_APP_CORE_EXPORT PdfMagnifierTile
{
    double fullWidth = 0;
    double fullHeight = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int pageIndex = 0;

    friend bool operator==(const PdfMagnifierTile&, const PdfMagnifierTile&) = default;
};

// One tile per page whose layout rectangle overlaps `documentRect` (document coordinates,
// as the page rectangles), covering only the overlap, at `scale` pixels per layout unit.
// None for a scale that is not a positive finite number.
VELORAN_APP_CORE_EXPORT QList<PdfMagnifierTile> pdfMagnifierTiles(
    const QRectF& documentRect, const QList<QRectF>& pageRects, double scale);

// The document rectangle a tile covers, for the page's layout rectangle.
VELORAN_APP_CORE_EXPORT QRectF pdfMagnifierTileRect(
    const PdfMagnifierTile& tile, const QRectF& pageRect);

} // namespace veloran
