/*
 * Builds the parameters that give the document viewer its page layout, look, input handling and
 * image memory limits. The chosen distribution selects a layout function, which the viewer
 * parameters carry as a callback from page sizes to page rectangles. Both layouts share one
 * spacing value, also used as the viewer margin. Key presses are passed to the holder, which the
 * resulting parameters reference without owning.
 */
#include "app/reader/handbook_pdf_viewer_params.h"

#include "app/reader/shared_pdf_viewer_controller_holder.h"
#include "app/reader/zoom_preserving_pdf_navigation.h"
#include "app/theme/app_color_scheme.h"
#include "pdfview/pdf_image_cache_budget.h"

#include <algorithm>

namespace veloran {

namespace {
constexpr qreal spacing = 8;
} // namespace

std::shared_ptr<PdfImageCacheBudget> sharedPdfImageCacheBudget()
{
    // The static keeps its own reference, so the budget survives even while no viewer holds it.
    static const std::shared_ptr<PdfImageCacheBudget> budget
        = std::make_shared<PdfImageCacheBudget>(sharedPdfImageCacheBytes);
    return budget;
}

QColor pdfLinkColor(const AppColorScheme& colorScheme)
{
    QColor color = colorScheme.primary;
    color.setAlphaF(0.12f);
    return color;
}

PdfPageLayout handbookHorizontalPageLayoutGeometry(const QList<QSizeF>& pageSizes)
{
    qreal tallest = 0;
    for (const QSizeF& size : pageSizes)
        tallest = std::max(tallest, size.height());
    // Pages 100x200 and 100x100 give a band of 216: the first lands at (8, 8), the second at (116,
    // 58), and the document is 224 wide. An empty list gives 8 by 16.
    const qreal band = tallest + 2 * spacing;
    PdfPageLayout layout;
    qreal x = spacing;
    for (const QSizeF& size : pageSizes) {
        layout.pageRects.append(QRectF(x, (band - size.height()) / 2, size.width(), size.height()));
        x += size.width() + spacing;
    }
    layout.documentSize = QSizeF(x, band);
    return layout;
}

PdfPageLayout handbookVerticalDoublePageLayoutGeometry(const QList<QSizeF>& pageSizes)
{
    qreal widest = 0;
    for (const QSizeF& size : pageSizes)
        widest = std::max(widest, size.width());
    const int count = int(pageSizes.size());
    PdfPageLayout layout;
    qreal y = spacing;
    for (int i = 0; i < count; ++i) {
        const QSizeF size = pageSizes[i];
        // Flipping the lowest bit of the one-based number pairs pages 1 with 2 and 3 with 4. Page
        // 0 yields -1, and a last page without a partner yields `count`; the range check then
        // leaves each its own height as the row height.
        const int partner = ((i + 1) ^ 1) - 1;
        const qreal rowHeight = partner >= 0 && partner < count
            ? std::max(size.height(), pageSizes[partner].height())
            : size.height();
        const bool left = i % 2 == 1;
        // Left pages end at the gutter and right pages start just after it, so spreads of mixed
        // widths still meet in the middle. With a widest page of 100, an 80-wide left page starts
        // at 28 and every right page at 116.
        const qreal x = left ? widest + spacing - size.width() : widest + 2 * spacing;
        layout.pageRects.append(
            QRectF(x, y + (rowHeight - size.height()) / 2, size.width(), size.height()));
        // The row ends after its right page; a last page alone on the left must end it too, or the
        // document height would miss that row.
        if (!left || i == count - 1)
            y += rowHeight + spacing;
    }
    layout.documentSize = QSizeF(2 * widest + 3 * spacing, y);
    return layout;
}

PdfViewerParams handbookPdfViewerParams(const HandbookPdfViewerParamsInput& input)
{
    PdfViewerParams params;
    const bool horizontal = input.distribution == PdfPageDistribution::horizontalSingle;
    switch (input.distribution) {
    case PdfPageDistribution::verticalSingle:
        break; // the component's standard layout
    case PdfPageDistribution::verticalDouble:
        params.layoutPages = [](const QList<QSizeF>& sizes) {
            return handbookVerticalDoublePageLayoutGeometry(sizes);
        };
        break;
    case PdfPageDistribution::horizontalSingle:
        params.layoutPages = [](const QList<QSizeF>& sizes) {
            return handbookHorizontalPageLayoutGeometry(sizes);
        };
        break;
    }
    params.margin = spacing;
    params.backgroundColor = QColor(0xFF9E9E9E);
    params.pageShadow = PdfPageShadow {QColor::fromRgbF(0, 0, 0, 0.54f), QPointF(2, 2), 4, 2};
    params.pageAnchor = horizontal ? PdfPageAnchor::left : PdfPageAnchor::top;
    params.renderingEnabled = input.visible;
    params.annotationRendering = true;
    params.panEnabled = true;
    params.scrollByMouseWheel = 0.2;
    params.swapWheelAxes = horizontal;
    params.scrollByArrowKey = 25;
    params.imageCacheBytes = input.imageCacheBytes;
    params.sharedImageCacheBudget = input.sharedImageCacheBudget;
    params.onLinkTap = input.onLinkTap;
    params.linkColor = input.linkColor;
    // The pointer is copied out because the callback outlives `input`; the holder must therefore
    // outlive these parameters.
    PdfViewerControllerHolding* holder = input.holder;
    // A key for which the holder gives no answer is reported as not handled.
    params.onKey = [holder](int key, Qt::KeyboardModifiers modifiers) {
        return handlePdfViewerPageKey(*holder, key, modifiers.testFlag(Qt::ShiftModifier))
            .value_or(false);
    };
    return params;
}

} // namespace veloran
