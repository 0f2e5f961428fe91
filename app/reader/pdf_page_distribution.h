#pragma once

#include "app/app_core_export.h"

#include <QString>
#include <array>
#include <optional>

namespace veloran {

// How the reader lays out a document's pages.
enum class PdfPageDistribution {
    verticalSingle, // one page per row, scrolling down
    verticalDouble, // two-page spreads, scrolling down
    horizontalSingle, // one page per column, scrolling sideways
};

inline constexpr std::array<PdfPageDistribution, 3> allPdfPageDistributions
    = {PdfPageDistribution::verticalSingle, PdfPageDistribution::verticalDouble,
        PdfPageDistribution::horizontalSingle};

// The value's name, as stored in the preferences ("verticalSingle", …).
VELORAN_APP_CORE_EXPORT QString pdfPageDistributionName(PdfPageDistribution distribution);
// The value with that exact name, or none.
VELORAN_APP_CORE_EXPORT std::optional<PdfPageDistribution> pdfPageDistributionFromName(
    const QString& name);

} // namespace veloran
