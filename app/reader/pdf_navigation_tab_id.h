#pragma once

#include "app/app_core_export.h"

#include <QString>
#include <array>
#include <optional>

namespace veloran {

// The tabs of a document's navigation popover, in their order.
enum class PdfNavigationTabId { search, tableOfContent, thumbnails };

inline constexpr std::array<PdfNavigationTabId, 3> allPdfNavigationTabIds = {
    PdfNavigationTabId::search, PdfNavigationTabId::tableOfContent, PdfNavigationTabId::thumbnails};

// The value's name, as stored in the preferences ("search", "tableOfContent", …).
VELORAN_APP_CORE_EXPORT QString pdfNavigationTabIdName(PdfNavigationTabId tab);
// The value with that exact name, or none.
VELORAN_APP_CORE_EXPORT std::optional<PdfNavigationTabId> pdfNavigationTabIdFromName(
    const QString& name);

} // namespace veloran
