/*
 * Maps tabs to their stored names; the lookup by name runs the forward mapping over the listed
 * tabs, so both directions share one set of strings.
 */
#include "app/reader/pdf_navigation_tab_id.h"

namespace veloran {

QString pdfNavigationTabIdName(PdfNavigationTabId tab)
{
    switch (tab) {
    case PdfNavigationTabId::search:
        return QStringLiteral("search");
    case PdfNavigationTabId::tableOfContent:
        return QStringLiteral("tableOfContent");
    case PdfNavigationTabId::thumbnails:
        return QStringLiteral("thumbnails");
    }
    // Reached only when tab holds none of the enumerators.
    return {};
}

std::optional<PdfNavigationTabId> pdfNavigationTabIdFromName(const QString& name)
{
    for (const PdfNavigationTabId tab : allPdfNavigationTabIds) {
        if (pdfNavigationTabIdName(tab) == name)
            return tab;
    }
    return std::nullopt;
}

} // namespace veloran
