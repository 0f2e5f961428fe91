#pragma once

#include "app/app_core_export.h"
#include "app/shell/back_forward_chain.h"
#include "app/web_pages/web_view_destination_navigation_state.h"

#include <memory>

namespace veloran {

class NavigationHistoryController;
class PdfToolbarHistoryTracker;

// The shell's three histories for one Back or Forward decision: the shown document's page
// history (none without a document), the shown web page's latest report (a copy; none without
// one) and the destination history, chained in that order. Made for each decision; the page
// and destination histories outlive it.
class VELORAN_APP_CORE_EXPORT ShellHistories
{
public:
    ShellHistories(PdfToolbarHistoryTracker* pageHistory,
        const WebViewDestinationNavigationState* webState, bool navigationInFlight,
        NavigationHistoryController& destinations);
    ~ShellHistories();
    ShellHistories(const ShellHistories&) = delete;
    ShellHistories& operator=(const ShellHistories&) = delete;

    const BackForwardChain& chain() const { return m_chain; }

private:
    std::unique_ptr<BackForwardHistory> m_page;
    std::unique_ptr<BackForwardHistory> m_web;
    std::unique_ptr<BackForwardHistory> m_destinations;
    BackForwardChain m_chain;
};

} // namespace veloran
