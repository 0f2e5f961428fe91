/*
 * Feeds a table of lens rectangles, page layouts and scales to pdfMagnifierTiles and compares the
 * returned tiles exactly. Each tile is then mapped back through pdfMagnifierTileRect and must
 * still cover the part of its page that lies under the lens.
 */
#include "app/magnifier/pdf_magnifier_tiles.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace veloran;

TEST(PdfMagnifierTiles, OneTilePerOverlappedPageAtThePixelsTheLensNeeds)
{
    struct Case
    {
        const char* name;
        QRectF documentRect;
        QList<QRectF> pages;
        double scale;
        QList<PdfMagnifierTile> tiles;
    };
    // Both layouts leave a gap of 8 between their two pages: 208 to 216 down the column, 108 to
    // 116 across the spread.
    const QList<QRectF> column {{8, 8, 100, 200}, {8, 216, 100, 200}};
    const QList<QRectF> spread {{8, 8, 100, 200}, {116, 8, 100, 200}};
    // A tile lists the page's full pixel size, the tile's offset and size in it, and the page
    // index. In the first case the offset is ((20 - 8) * 2, (30 - 8) * 2) = (24, 44).
    const Case cases[] = {
        {"inside one page", {20, 30, 10, 10}, column, 2, {{200, 400, 24, 44, 20, 20, 0}}},
        {"across the gap between two rows", {20, 200, 10, 30}, column, 2,
            {{200, 400, 24, 384, 20, 16, 0}, {200, 400, 24, 0, 20, 28, 1}}},
        {"across the gap of a double page", {100, 50, 30, 10}, spread, 1,
            {{100, 200, 92, 42, 8, 10, 0}, {100, 200, 0, 42, 14, 10, 1}}},
        {"fractional edges widen to whole pixels", {20.4, 30.6, 10, 10}, column, 1,
            {{100, 200, 12, 22, 11, 11, 0}}},
        {"in the gap only", {109, 8, 6, 10}, spread, 2, {}},
        {"touching an edge is no overlap", {108, 8, 8, 10}, spread, 2, {}},
        {"no scale", {20, 30, 10, 10}, column, 0, {}},
        {"not a number", {20, 30, 10, 10}, column, std::nan(""), {}},
        {"past the page clamps to it", {90, 190, 40, 40}, column, 1,
            {{100, 200, 82, 182, 18, 18, 0}, {100, 200, 82, 0, 18, 14, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<PdfMagnifierTile> tiles = pdfMagnifierTiles(c.documentRect, c.pages, c.scale);
        EXPECT_EQ(tiles, c.tiles);
        for (const PdfMagnifierTile& tile : tiles) {
            // The tile covers the overlap (whole pixels may add a little).
            const QRectF rect = pdfMagnifierTileRect(tile, c.pages[tile.pageIndex]);
            const QRectF overlap = c.pages[tile.pageIndex].intersected(c.documentRect);
            // The tolerance absorbs floating-point error from turning pixels back into document
            // units.
            EXPECT_LE(rect.left(), overlap.left() + 1e-9);
            EXPECT_GE(rect.right(), overlap.right() - 1e-9);
            EXPECT_LE(rect.top(), overlap.top() + 1e-9);
            EXPECT_GE(rect.bottom(), overlap.bottom() - 1e-9);
        }
    }
}
