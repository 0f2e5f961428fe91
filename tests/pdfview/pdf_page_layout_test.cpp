/*
 * Checks where the vertical, double and horizontal layouts place pages of mixed sizes, and how
 * large the document around them becomes. Each case runs one layout function on a list of page
 * sizes and compares every rectangle in page order, then the total size, margins included.
 */
#include "pdfview/pdf_page_layout.h"

#include <functional>
#include <gtest/gtest.h>

namespace veloran {
namespace {

struct LayoutCase
{
    const char* name;
    std::function<PdfPageLayout(const QList<QSizeF>&)> layout;
    QList<QSizeF> sizes;
    QList<QRectF> rects;
    QSizeF documentSize;
};

TEST(PdfPageLayout, PlacesPagesOfEachDistribution)
{
    // The single-page layout also takes its gap; binding 8 here gives it the same signature as the
    // others.
    const auto vertical = [](const QList<QSizeF>& s) { return verticalSinglePageLayout(s, 8); };
    // A 50 wide page in a 116 wide document starts at (116 - 50) / 2 = 33. In the double layout
    // both columns are as wide as the widest page, and a left page sits against the middle gap: 8
    // + 100 - 80 = 28. In a row 150 high, a page 100 high starts 25 lower, at 241.
    const LayoutCase cases[] = {
        {"vertical, one page", vertical, {{100, 200}}, {{8, 8, 100, 200}}, {116, 216}},
        {"vertical, narrower page centred", vertical, {{100, 200}, {50, 100}},
            {{8, 8, 100, 200}, {33, 216, 50, 100}}, {116, 324}},
        {"double, one page stands in the right column", verticalDoublePageLayout, {{100, 200}},
            {{116, 8, 100, 200}}, {224, 216}},
        {"double, even count: last page is a left page closing its row", verticalDoublePageLayout,
            {{100, 200}, {80, 100}}, {{116, 8, 100, 200}, {28, 216, 80, 100}}, {224, 324}},
        {"double, odd count: spread centred in the taller row", verticalDoublePageLayout,
            {{100, 200}, {80, 100}, {100, 150}},
            {{116, 8, 100, 200}, {28, 241, 80, 100}, {116, 216, 100, 150}}, {224, 374}},
        {"double, four pages", verticalDoublePageLayout, {{50, 50}, {50, 50}, {50, 50}, {50, 50}},
            {{66, 8, 50, 50}, {8, 66, 50, 50}, {66, 66, 50, 50}, {8, 124, 50, 50}}, {124, 182}},
        {"horizontal, mixed heights centred in the tallest band", horizontalSinglePageLayout,
            {{100, 200}, {50, 100}, {80, 150}},
            {{8, 8, 100, 200}, {116, 58, 50, 100}, {174, 33, 80, 150}}, {262, 216}},
        {"horizontal, one page", horizontalSinglePageLayout, {{30, 40}}, {{8, 8, 30, 40}},
            {46, 56}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PdfPageLayout layout = c.layout(c.sizes);
        // Stops the case here on a mismatch, since the loop below indexes both lists.
        ASSERT_EQ(layout.pageRects.size(), c.rects.size());
        for (qsizetype i = 0; i < c.rects.size(); ++i)
            EXPECT_EQ(layout.pageRects[i], c.rects[i]) << "page index " << i;
        EXPECT_EQ(layout.documentSize, c.documentSize);
    }
}

} // namespace
} // namespace veloran
