/*
 * Places pages in a vertical strip, in two columns, or in a horizontal strip, giving one rectangle
 * per page in page order plus the size of the whole area. Smaller pages are centred against the
 * largest page or, in the two-column form, against the taller page of their row.
 */
#include "pdfview/pdf_page_layout.h"

#include <algorithm>

namespace veloran {

namespace {
constexpr qreal spacing = 8;

qreal largestWidth(const QList<QSizeF>& sizes)
{
    qreal w = 0;
    for (const QSizeF& s : sizes)
        w = std::max(w, s.width());
    return w;
}

qreal largestHeight(const QList<QSizeF>& sizes)
{
    qreal h = 0;
    for (const QSizeF& s : sizes)
        h = std::max(h, s.height());
    return h;
}
} // namespace

PdfPageLayout verticalSinglePageLayout(const QList<QSizeF>& pageSizes, qreal margin)
{
    PdfPageLayout layout;
    const qreal bandWidth = largestWidth(pageSizes) + margin * 2;
    qreal y = margin;
    for (const QSizeF& size : pageSizes) {
        layout.pageRects.append(
            QRectF((bandWidth - size.width()) / 2, y, size.width(), size.height()));
        // Also leaves a margin after the last page: two 600 × 800 pages with margin 10 start at 10
        // and 820, in an area of 620 × 1630.
        y += size.height() + margin;
    }
    layout.documentSize = QSizeF(bandWidth, y);
    return layout;
}

PdfPageLayout verticalDoublePageLayout(const QList<QSizeF>& pageSizes)
{
    PdfPageLayout layout;
    const qreal w = largestWidth(pageSizes);
    const int count = int(pageSizes.size());
    qreal y = spacing;
    for (int i = 0; i < count; ++i) {
        // Page 0 stands alone; then (1, 2), (3, 4), … so the partner of i is ((i + 1) ^ 1) - 1.
        const int partner = ((i + 1) ^ 1) - 1;
        const QSizeF size = pageSizes[i];
        qreal rowHeight = size.height();
        // The partner is -1 for page 0 and may be past the end for the last page; both then use
        // their own height.
        if (partner >= 0 && partner < count)
            rowHeight = std::max(rowHeight, pageSizes[partner].height());
        const bool odd = i % 2 == 1;
        // Odd indexes sit against the gutter from the left, even ones from the right: with a
        // largest width of 600, the left page ends at 608 and the right begins at 616.
        const qreal left = odd ? w + spacing - size.width() : w + spacing * 2;
        layout.pageRects.append(
            QRectF(left, y + (rowHeight - size.height()) / 2, size.width(), size.height()));
        // An even index closes its row; a final odd page has no partner to do so, and its height
        // would otherwise be left out.
        if (!odd || i == count - 1)
            y += rowHeight + spacing;
    }
    layout.documentSize = QSizeF(w * 2 + spacing * 3, y);
    return layout;
}

PdfPageLayout horizontalSinglePageLayout(const QList<QSizeF>& pageSizes)
{
    PdfPageLayout layout;
    const qreal bandHeight = largestHeight(pageSizes) + spacing * 2;
    qreal x = spacing;
    for (const QSizeF& size : pageSizes) {
        layout.pageRects.append(
            QRectF(x, (bandHeight - size.height()) / 2, size.width(), size.height()));
        x += size.width() + spacing;
    }
    // `x` already includes the spacing after the last page.
    layout.documentSize = QSizeF(x, bandHeight);
    return layout;
}

} // namespace veloran
