/*
 * Cuts the area under the lens into one pixel tile per overlapped page, and maps a tile back to
 * the document rectangle it covers. Tiles are rounded outwards to whole pixels, so the rectangle
 * mapped back can be slightly larger than the overlap.
 */
#include "app/magnifier/pdf_magnifier_tiles.h"

#include <algorithm>
#include <cmath>

namespace veloran {

QList<PdfMagnifierTile> pdfMagnifierTiles(
    const QRectF& documentRect, const QList<QRectF>& pageRects, double scale)
{
    QList<PdfMagnifierTile> tiles;
    if (!std::isfinite(scale) || scale <= 0)
        return tiles;
    for (int i = 0; i < pageRects.size(); ++i) {
        const QRectF& page = pageRects[i];
        const QRectF overlap = page.intersected(documentRect);
        if (overlap.width() <= 0 || overlap.height() <= 0)
            continue;
        const int x = int(std::floor((overlap.left() - page.left()) * scale));
        const int y = int(std::floor((overlap.top() - page.top()) * scale));
        // At scale 1.5 an overlap from 10.5 to 20.5 gives pixels 15 to 31. The clamp keeps
        // rounding errors from reaching past the page's last pixel or producing a negative width.
        const int right = std::clamp(int(std::ceil((overlap.right() - page.left()) * scale)), x,
            int(std::ceil(page.width() * scale)));
        const int bottom = std::clamp(int(std::ceil((overlap.bottom() - page.top()) * scale)), y,
            int(std::ceil(page.height() * scale)));
        if (right - x <= 0 || bottom - y <= 0)
            continue;
        tiles.append({page.width() * scale, page.height() * scale, x, y, right - x, bottom - y, i});
    }
    return tiles;
}

QRectF pdfMagnifierTileRect(const PdfMagnifierTile& tile, const QRectF& pageRect)
{
    // Recovers the scale from the tile itself, so the page rectangle must have a width and height
    // other than zero.
    const double sx = tile.fullWidth / pageRect.width();
    const double sy = tile.fullHeight / pageRect.height();
    const double left = pageRect.left() + tile.x / sx;
    const double top = pageRect.top() + tile.y / sy;
    return QRectF(left, top, tile.width / sx, tile.height / sy);
}

} // namespace veloran
