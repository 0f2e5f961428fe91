/*
 * Gives the page, web and destination histories one common interface and links them into the chain
 * that a Back or Forward decision reads. The chain holds plain pointers to adapters owned by the
 * same object, so it must not be used after that object is gone.
 */
#include "app/shell/shell_histories.h"

#include "app/reader/pdf_toolbar_history_tracker.h"
#include "app/shell/navigation_history_controller.h"
#include "engine/async.h"

namespace veloran {

namespace {

class PageHistory : public BackForwardHistory
{
public:
    explicit PageHistory(PdfToolbarHistoryTracker& tracker)
        : m_tracker(tracker)
    { }
    bool canGoBack() const override { return m_tracker.canGoBack(); }
    bool canGoForward() const override { return m_tracker.canGoForward(); }
    QCoro::Task<> goBack() override { return m_tracker.goBack(); }
    QCoro::Task<> goForward() override { return m_tracker.goForward(); }

private:
    PdfToolbarHistoryTracker& m_tracker;
};

class WebHistory : public BackForwardHistory
{
public:
    explicit WebHistory(const WebViewDestinationNavigationState& state)
        : m_state(state)
    { }
    // The flag alone is not enough: a report with canGoBack set but no goBack callback answers
    // false, because goBack() below calls it unchecked.
    bool canGoBack() const override { return m_state.canGoBack && m_state.goBack; }
    bool canGoForward() const override { return m_state.canGoForward && m_state.goForward; }
    QCoro::Task<> goBack() override { return m_state.goBack(); }
    QCoro::Task<> goForward() override { return m_state.goForward(); }

private:
    // Being a copy, it keeps this decision's flags and callbacks when a newer report replaces the
    // shell's.
    WebViewDestinationNavigationState m_state;
};

class DestinationHistory : public BackForwardHistory
{
public:
    explicit DestinationHistory(NavigationHistoryController& history)
        : m_history(history)
    { }
    bool canGoBack() const override { return m_history.canGoBack(); }
    bool canGoForward() const override { return m_history.canGoForward(); }
    QCoro::Task<> goBack() override
    {
        // The move is made within the call, before the task is returned, so it does not depend on
        // the caller awaiting it.
        m_history.goBack();
        return readyTask();
    }
    QCoro::Task<> goForward() override
    {
        m_history.goForward();
        return readyTask();
    }

private:
    NavigationHistoryController& m_history;
};

} // namespace

ShellHistories::ShellHistories(PdfToolbarHistoryTracker* pageHistory,
    const WebViewDestinationNavigationState* webState, bool navigationInFlight,
    NavigationHistoryController& destinations)
    : m_destinations(std::make_unique<DestinationHistory>(destinations))
{
    // A null source makes no adapter, and its link in the chain stays null. With a web report but
    // no document, the chain has the web and destination histories only.
    if (pageHistory)
        m_page = std::make_unique<PageHistory>(*pageHistory);
    if (webState)
        m_web = std::make_unique<WebHistory>(*webState);
    m_chain.navigationInFlight = navigationInFlight;
    // Taken only after the adapters above exist; earlier, these pointers would be null.
    m_chain.pageHistory = m_page.get();
    m_chain.webHistory = m_web.get();
    m_chain.destinations = m_destinations.get();
}

ShellHistories::~ShellHistories() = default;

} // namespace veloran
