#pragma once

#include "app/app_export.h"
#include "app/models/pdf_document_config.h"
#include "app/models/pdf_navigation_tab_id.h"
#include "app/models/pdf_page_distribution.h"
#include "app/util/value_notifier.h"

namespace veloran {

// What the reader remembers of one document for the rest of the run: the tab its navigation
// popover opens on and the page distribution its PDF page lays out. One per document, made
// on first use (GUI thread) and never disposed.
class VELORAN_APP_EXPORT PdfNavigationSessionState
{
public:
    static PdfNavigationSessionState& of(PdfDocumentType type);

    // Called once at start-up with the stored defaults.
    static void seed(PdfPageDistribution defaultPageDistribution, PdfNavigationTabId defaultTab);
    // Set the value of every document.
    static void applyDefaultTab(PdfNavigationTabId tab);
    static void applyDefaultPageDistribution(PdfPageDistribution distribution);

    PdfNavigationTabId tab() const { return tab_; }
    void rememberTab(PdfNavigationTabId tab) { tab_ = tab; }

    const ValueNotifier<PdfPageDistribution>& pageDistributionListenable() const
    {
        return pageDistribution_;
    }
    PdfPageDistribution pageDistribution() const { return pageDistribution_.value(); }
    // Notifies the distribution's listeners when it changes.
    void rememberPageDistribution(PdfPageDistribution distribution)
    {
        pageDistribution_.setValue(distribution);
    }

private:
    PdfNavigationSessionState() = default;

    PdfNavigationTabId tab_ = PdfNavigationTabId::tableOfContent;
    ValueNotifier<PdfPageDistribution> pageDistribution_ {PdfPageDistribution::verticalSingle};
};

} // namespace veloran
