#pragma once

#include "app/app_core_export.h"
#include "app/common/value_notifier.h"
#include "app/documents/pdf_document_config.h"
#include "app/reader/pdf_navigation_tab_id.h"
#include "app/reader/pdf_page_distribution.h"

namespace veloran {

// What the reader remembers of one document for the rest of the run: the tab its navigation
// popover opens on and the page distribution its PDF page lays out. One per document, made
// on first use (GUI thread) and never disposed.
class VELORAN_APP_CORE_EXPORT PdfNavigationSessionState
{
public:
    static PdfNavigationSessionState& of(PdfDocumentType type);

    // Called once at start-up with the stored defaults.
    static void seed(PdfPageDistribution defaultPageDistribution, PdfNavigationTabId defaultTab);
    // Set the value of every document.
    static void applyDefaultTab(PdfNavigationTabId tab);
    static void applyDefaultPageDistribution(PdfPageDistribution distribution);

    PdfNavigationTabId tab() const { return m_tab; }
    void rememberTab(PdfNavigationTabId tab) { m_tab = tab; }

    const ValueNotifier<PdfPageDistribution>& pageDistributionListenable() const
    {
        return m_pageDistribution;
    }
    PdfPageDistribution pageDistribution() const { return m_pageDistribution.value(); }
    // Notifies the distribution's listeners when it changes.
    void rememberPageDistribution(PdfPageDistribution distribution)
    {
        m_pageDistribution.setValue(distribution);
    }

private:
    PdfNavigationSessionState() = default;

    PdfNavigationTabId m_tab = PdfNavigationTabId::tableOfContent;
    ValueNotifier<PdfPageDistribution> m_pageDistribution {PdfPageDistribution::verticalSingle};
};

} // namespace veloran
