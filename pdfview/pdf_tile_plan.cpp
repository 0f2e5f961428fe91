/*
 * Works out, from a page layout and a visible area, the device-pixel geometry a view needs to
 * draw. planPdfTiles skips pages out of reach, snaps each remaining page to the device pixel grid,
 * gives it a small preview, and adds full-resolution tiles for its visible part unless the preview
 * is already sharp. It keeps no state, so equal input gives an equal plan.
 */
#include "pdfview/pdf_tile_plan.h"

#include <algorithm>
#include <cmath>

namespace veloran {

QRectF PdfPagePlan::tileRect(const QRect& tile) const
{
    // With the origin at (100, 50), a ratio of 2 and the tile (512, 0, 512 x 512), the result is
    // (306, 25, 256 x 256).
    return QRectF(
        (originDevice + tile.topLeft()) / devicePixelRatio, QSizeF(tile.size()) / devicePixelRatio);
}

int pdfScaleKey(double scale)
{
    // Scales that round to the same thousandth share a key: 1.2501 and 1.2504 both give 1250.
    return int(std::lround(scale * 1000));
}

PdfTilePlan planPdfTiles(const PdfPageLayout& layout, const QRectF& visible, double zoom,
    qreal devicePixelRatio, qreal reach)
{
    PdfTilePlan plan;
    if (zoom <= 0 || devicePixelRatio <= 0 || visible.isEmpty())
        return plan;
    const qreal dpr = devicePixelRatio;
    const double scale = zoom * dpr;
    plan.scale = scale;
    for (int i = 0; i < layout.pageRects.size(); ++i) {
        const QRectF page = layout.pageRects[i];
        if (page.isEmpty() || !page.adjusted(-reach, -reach, reach, reach).intersects(visible))
            continue;
        PdfPagePlan p;
        p.pageIndex = i;
        p.devicePixelRatio = dpr;
        const QPointF logical = (page.topLeft() - visible.topLeft()) * zoom;
        p.originDevice = QPointF(std::round(logical.x() * dpr), std::round(logical.y() * dpr));
        p.fullSize
            = QSize(int(std::ceil(page.width() * scale)), int(std::ceil(page.height() * scale)));
        // Derived back from the rounded device pixels, not from the layout, so that the page's
        // frame and its tiles agree.
        p.pageRect = QRectF(p.originDevice / dpr, QSizeF(p.fullSize) / dpr);
        p.previewScale = std::min(scale, pdfPreviewWidth / page.width());
        p.previewSize = QSize(int(std::ceil(page.width() * p.previewScale)),
            int(std::ceil(page.height() * p.previewScale)));
        // At scale 1.5 a page 100 units wide needs 150 pixels, so its preview is final; one 600
        // units wide is held to 160 pixels and needs tiles.
        p.previewIsFinal = p.previewScale >= scale * 0.999;
        const QRectF shown = page.intersected(visible);
        if (!p.previewIsFinal && !shown.isEmpty()) {
            const QRectF inPage((shown.left() - page.left()) * scale,
                (shown.top() - page.top()) * scale, shown.width() * scale, shown.height() * scale);
            const QRect bounds(QPoint(0, 0), p.fullSize);
            const int col0 = std::max(0, int(std::floor(inPage.left() / pdfTileSize)));
            const int row0 = std::max(0, int(std::floor(inPage.top() / pdfTileSize)));
            // The end column and row are exclusive: a visible part from pixel 600 to 1500 gives
            // columns 1 and 2.
            const int col1 = int(std::ceil(inPage.right() / pdfTileSize));
            const int row1 = int(std::ceil(inPage.bottom() / pdfTileSize));
            for (int row = row0; row < row1; ++row) {
                for (int col = col0; col < col1; ++col) {
                    // Tiles at the right and bottom edges are cut to the page: on a page 900
                    // pixels wide, column 1 is 388 wide.
                    const QRect tile
                        = QRect(col * pdfTileSize, row * pdfTileSize, pdfTileSize, pdfTileSize)
                              .intersected(bounds);
                    if (!tile.isEmpty())
                        p.tiles.append(tile);
                }
            }
        }
        plan.pages.append(std::move(p));
    }
    return plan;
}

} // namespace veloran
