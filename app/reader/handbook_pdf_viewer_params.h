#pragma once

#include "app/app_core_export.h"
#include "app/reader/pdf_page_distribution.h"
#include "pdfview/pdf_link.h"
#include "pdfview/pdf_page_layout.h"
#include "pdfview/pdf_viewer_params.h"

#include <QColor>
#include <QList>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>

namespace veloran {

class PdfImageCacheBudget;
class PdfViewerControllerHolding;
struct AppColorScheme;
struct PdfDocumentConfig;

// The most page-image memory one document viewer keeps: 140 MiB.
inline constexpr qint64 pdfViewerImageCacheBytes = 146'800'640;
// What both documents' viewers keep together: 240 MiB.
inline constexpr qint64 sharedPdfImageCacheBytes = 251'658'240;

// The budget both documents' viewers share, made on first use (GUI thread).
VELORAN_APP_CORE_EXPORT std::shared_ptr<PdfImageCacheBudget> sharedPdfImageCacheBudget();

// The scheme's primary colour at alpha 0.12: the tint of link areas.
VELORAN_APP_CORE_EXPORT QColor pdfLinkColor(const AppColorScheme& colorScheme);

// The application's page layouts; page sizes in points, one point per layout unit.
// One row scrolling sideways: 8 before, between and after the pages, each centred vertically
// in a band as tall as the tallest page plus 16.
VELORAN_APP_CORE_EXPORT PdfPageLayout handbookHorizontalPageLayoutGeometry(
    const QList<QSizeF>& pageSizes);
// Two-page spreads scrolling down: page 0 alone in the right column, then (1, 2), (3, 4), …
// with the odd page on the left against an 8-wide gutter, each centred in its row.
VELORAN_APP_CORE_EXPORT PdfPageLayout handbookVerticalDoublePageLayoutGeometry(
    const QList<QSizeF>& pageSizes);

// What the document viewer's parameters are made from.
struct HandbookPdfViewerParamsInput
{
    PdfViewerControllerHolding* holder = nullptr; // not null
    const PdfDocumentConfig* documentConfig = nullptr;
    QString filePath;
    std::shared_ptr<PdfImageCacheBudget> sharedImageCacheBudget;
    bool visible = true;
    QColor linkColor;
    qint64 imageCacheBytes = pdfViewerImageCacheBytes;
    std::function<void(const PdfLink& link)> onLinkTap;
    PdfPageDistribution distribution = PdfPageDistribution::verticalSingle;
};

// The document viewer's parameters for one distribution: the layout, margin 8, grey
// background, page shadow, the page anchor, rendering only while visible, annotations with
// form fields, the wheel at 0.2 (axes swapped sideways), the image budgets, links and the page
// keys of the holder.
VELORAN_APP_CORE_EXPORT PdfViewerParams handbookPdfViewerParams(
    const HandbookPdfViewerParamsInput& input);

} // namespace veloran
