#pragma once

#include "app/app_core_export.h"
#include "app/reader/pdf_page_distribution.h"

#include <QList>
#include <QString>
#include <Qt>
#include <optional>

namespace veloran {

// Thumbnails are grouped the way the reader lays pages out: the first page alone, then pairs
// in the double-page distribution; one page per group otherwise. Pages count from 1.
VELORAN_APP_CORE_EXPORT QList<QList<int>> thumbnailPageGroups(
    int pageCount, PdfPageDistribution distribution);

// Where a page sits inside its tile: the two pages of a spread meet in the middle (even page
// on the right, odd on the left); every other page is centred.
VELORAN_APP_CORE_EXPORT Qt::Alignment thumbnailAlignmentForPage(
    PdfPageDistribution distribution, int pageNumber, int groupSize);

// The label under a group: "7" for one page, "2-3" for a pair.
VELORAN_APP_CORE_EXPORT QString thumbnailGroupLabel(const QList<int>& pages);

// Indent of an outline row at `depth` (1 for a top-level entry): 16 per level below the top.
VELORAN_APP_CORE_EXPORT int pdfOutlineIndent(int depth);

// The characters of `text` that a page field keeps: its digits, in order.
VELORAN_APP_CORE_EXPORT QString pdfPageFieldDigits(const QString& text);

// The page a submitted page field leads to: the whole number clamped to 1 … pageCount, or none
// for text that is no whole number or a document without pages. A number too large for 64 bits
// is still beyond the last page.
VELORAN_APP_CORE_EXPORT std::optional<int> pdfPageFieldTarget(const QString& text, int pageCount);

// What the paging controls of a document allow.
struct PdfPagingState
{
    bool ready = false;
    std::optional<int> currentPage; // none while not ready
    std::optional<int> pageCount; // none while not ready
    bool inFlight = false;
    bool canGoBackward = false;
    bool canGoForward = false;

    bool operator==(const PdfPagingState&) const = default;
};

VELORAN_APP_CORE_EXPORT PdfPagingState pdfPagingState(
    bool ready, std::optional<int> currentPage, int pageCount, bool inFlight);

} // namespace veloran
