#pragma once

#include "app/common/value_notifier.h"
#include "app/reader/follow_pdf_link.h"
#include "app/reader/pdf_navigation_tab_id.h"
#include "app/reader/pdf_page_distribution.h"
#include "app/reader/shared_pdf_viewer_controller_holder.h"

#include <functional>
#include <qcoro/qcorotask.h>

namespace veloran {

class PdfViewerController;

// Everything a document's navigation popover works with. The popover lives above the shell and
// cannot reach its scopes, so the shell hands it all of this; every pointer must outlive the
// popover (the holders and session states live for the run).
struct PdfNavigationPopoverConfig
{
    using Step = std::function<QCoro::Task<>()>;

    PdfNavigationTabId initialTab = PdfNavigationTabId::tableOfContent;
    PdfPageDistribution initialPageDistribution = PdfPageDistribution::verticalSingle;
    // One zoom step; each does nothing while the viewer is not ready.
    Step onZoomIn;
    Step onZoomOut;
    // Page moves that keep the zoom and announce the settled page; the popover runs them
    // through the holder's one-at-a-time navigation.
    Step onFirstPage;
    Step onLastPage;
    Step onPreviousPage;
    Step onNextPage;
    PdfViewerController* controller = nullptr;
    // Its pageSettled signal, notifyPageSettled(), navigation flag and published notifiers.
    PdfViewerControllerHolding* holder = nullptr;
    const ValueNotifier<PdfPageDistribution>* pageDistributionListenable = nullptr;
    // Where a failed move from the table of content is written; empty: nowhere.
    PdfPageLogFunction log;
};

} // namespace veloran
