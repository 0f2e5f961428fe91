/*
 * Turns page distributions into stored names and back, the way back by comparing the name with
 * that of each listed value.
 */
#include "app/reader/pdf_page_distribution.h"

namespace veloran {

QString pdfPageDistributionName(PdfPageDistribution distribution)
{
    switch (distribution) {
    case PdfPageDistribution::verticalSingle:
        return QStringLiteral("verticalSingle");
    case PdfPageDistribution::verticalDouble:
        return QStringLiteral("verticalDouble");
    case PdfPageDistribution::horizontalSingle:
        return QStringLiteral("horizontalSingle");
    }
    return {};
}

std::optional<PdfPageDistribution> pdfPageDistributionFromName(const QString& name)
{
    // The comparison is case-sensitive, so "VerticalSingle" gives none; a value left out of the
    // list would not be found.
    for (const PdfPageDistribution distribution : allPdfPageDistributions) {
        if (pdfPageDistributionName(distribution) == name)
            return distribution;
    }
    return std::nullopt;
}

} // namespace veloran
