/*
 * Checks the planner that turns a page layout, a visible area, a zoom and a display pixel ratio
 * into the pages to draw and the tiles to render for each. A table of cases is run through one
 * loop that compares every planned page with hand-computed values, and a second test covers the
 * preview image's size and scale. Tiles are measured in device pixels from the page's own corner,
 * on a 512-pixel grid cut at the page edge.
 */
#include "pdfview/pdf_page_layout.h"
#include "pdfview/pdf_tile_plan.h"

#include <gtest/gtest.h>

namespace veloran {
namespace {

struct ExpectedPage
{
    int pageIndex;
    // The page's top-left corner in device pixels from the view's corner, rounded to whole pixels;
    // negative when the page starts above or left of the view.
    QPointF originDevice;
    QSize fullSize;
    // True when the preview is already sharp enough, in which case no tiles are expected.
    bool previewIsFinal;
    QList<QRect> tiles;
};

struct Case
{
    const char* name;
    PdfPageLayout layout;
    QRectF visible;
    double zoom;
    qreal dpr;
    // Extra margin around the view: with the view ending at 805 and page 2 starting at 808, a
    // reach of 6 brings that page in.
    qreal reach;
    double scale;
    QList<ExpectedPage> pages;
};

// The layout puts 8 around and between pages, so this one is 628 × 808, and in the next the second
// page starts at 808.
const PdfPageLayout letter = verticalSinglePageLayout({QSizeF(612, 792)});
const PdfPageLayout twoLetters = verticalSinglePageLayout({QSizeF(612, 792), QSizeF(612, 792)});

TEST(PdfTilePlan, PlansOnlyVisibleTilesAtZoomTimesPixelRatio)
{
    // The zoom 8 row, worked through: the origin is (8 - 300) × 8 = -2336 and (8 - 400) × 8 =
    // -3136. The 600 × 400 pixel view then covers page pixels 2336 to 2936 across and 3136 to 3536
    // down, which touches the columns at 2048 and 2560 and the row at 3072. Full sizes round up:
    // 612 × 0.2 = 122.4 becomes 123.
    const QList<Case> cases = {
        {"zoom 1: the page's visible top in two tiles, the last one cut at the page edge", letter,
            QRectF(0, 0, 628, 400), 1, 1, 0, 1,
            {{0, QPointF(8, 8), QSize(612, 792), false,
                {QRect(0, 0, 512, 512), QRect(512, 0, 100, 512)}}}},
        {"a 2x display doubles the pixels and the tiles", letter, QRectF(0, 0, 628, 400), 1, 2, 0,
            2,
            {{0, QPointF(16, 16), QSize(1224, 1584), false,
                {QRect(0, 0, 512, 512), QRect(512, 0, 512, 512), QRect(1024, 0, 200, 512),
                    QRect(0, 512, 512, 512), QRect(512, 512, 512, 512),
                    QRect(1024, 512, 200, 512)}}}},
        {"small enough for the preview alone: no tiles", letter, QRectF(0, 0, 3140, 2000), 0.2, 1,
            0, 0.2, {{0, QPointF(2, 2), QSize(123, 159), true, {}}}},
        {"zoom 8 shows 2 of the page's 130 tiles", letter, QRectF(300, 400, 75, 50), 8, 1, 0, 8,
            {{0, QPointF(-2336, -3136), QSize(4896, 6336), false,
                {QRect(2048, 3072, 512, 512), QRect(2560, 3072, 512, 512)}}}},
        {"a fractional ratio puts the page origin on a whole device pixel",
            PdfPageLayout {{QRectF(8.3, 8, 612, 792)}, QSizeF(628.3, 808)}, QRectF(0, 0, 628, 300),
            1, 1.5, 0, 1.5,
            {{0, QPointF(12, 12), QSize(918, 1188), false,
                {QRect(0, 0, 512, 512), QRect(512, 0, 406, 512)}}}},
        {"a page just below the view is left out", twoLetters, QRectF(0, 0, 628, 805), 0.5, 1, 0,
            0.5, {{0, QPointF(4, 4), QSize(306, 396), false, {QRect(0, 0, 306, 396)}}}},
        {"within reach it is drawn (its shadow shows), with no tiles", twoLetters,
            QRectF(0, 0, 628, 805), 1, 1, 6, 1,
            {{0, QPointF(8, 8), QSize(612, 792), false,
                 {QRect(0, 0, 512, 512), QRect(512, 0, 100, 512), QRect(0, 512, 512, 280),
                     QRect(512, 512, 100, 280)}},
                {1, QPointF(8, 808), QSize(612, 792), false, {}}}},
        {"no zoom, nothing planned", letter, QRectF(0, 0, 628, 400), 0, 1, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PdfTilePlan plan = planPdfTiles(c.layout, c.visible, c.zoom, c.dpr, c.reach);
        EXPECT_DOUBLE_EQ(plan.scale, c.scale);
        // Fatal because the loop below indexes both lists; a mismatch ends the test at this row.
        ASSERT_EQ(plan.pages.size(), c.pages.size());
        for (qsizetype i = 0; i < c.pages.size(); ++i) {
            const PdfPagePlan& got = plan.pages[i];
            const ExpectedPage& want = c.pages[i];
            EXPECT_EQ(got.pageIndex, want.pageIndex);
            EXPECT_EQ(got.originDevice, want.originDevice);
            EXPECT_EQ(got.fullSize, want.fullSize);
            EXPECT_EQ(got.previewIsFinal, want.previewIsFinal);
            EXPECT_EQ(got.tiles, want.tiles);
            // The page on screen is its device pixels at the ratio; tiles land inside it.
            EXPECT_EQ(
                got.pageRect, QRectF(want.originDevice / c.dpr, QSizeF(want.fullSize) / c.dpr));
            // Dividing by a ratio such as 1.5 leaves rounding errors, so the page is widened by a
            // hair before the containment check.
            const QRectF page = got.pageRect.adjusted(-1e-6, -1e-6, 1e-6, 1e-6);
            for (const QRect& tile : got.tiles)
                EXPECT_TRUE(page.contains(got.tileRect(tile))) << tile.x() << "," << tile.y();
        }
    }
}

TEST(PdfTilePlan, PreviewIsAboutAHundredSixtyDevicePixelsAcross)
{
    const PdfTilePlan plan = planPdfTiles(letter, QRectF(0, 0, 628, 400), 1, 2);
    ASSERT_EQ(plan.pages.size(), 1);
    EXPECT_NEAR(plan.pages[0].previewSize.width(), 160, 1);
    EXPECT_NEAR(plan.pages[0].previewSize.height(), 207, 1);
    // The scale is 160 / 612 = 0.2614, and its key is that in rounded thousandths.
    EXPECT_EQ(pdfScaleKey(plan.pages[0].previewScale), 261);
    // The page origin is 16 device pixels, so the tile starts at (16 + 512) / 2 = 264 and is 512 /
    // 2 = 256 across.
    EXPECT_EQ(plan.pages[0].tileRect(QRect(512, 512, 512, 512)), QRectF(264, 264, 256, 256));
}

} // namespace
} // namespace veloran
