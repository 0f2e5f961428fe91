#pragma once

#include "app/app_export.h"
#include "app/common/coalesced_call.h"
#include "app/web_pages/web_search_result_extents.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class QLabel;
class QProgressBar;
class QStackedWidget;

namespace veloran {

class AppSearchField;
class FocusRequest;
class PopoverSearchPanel;
class WebSearchResultList;
class WebViewNavigationController;

// The Search tab of a web page's navigation popover: the in-page search of the page's bridge
// with its matches listed as snippets. The search lives in the bridge, so the tab shows what
// is there when it opens and sends a search only when the typed text differs from the query.
// Row heights are measured ahead of layout in row order, so the current match can be scrolled
// to without laying out the rows below it. The controller must outlive the tab.
class VELORAN_APP_EXPORT WebSearchTab : public QWidget
{
    Q_OBJECT

public:
    static constexpr int maxLines = 2;

    WebSearchTab(
        WebViewNavigationController* navigation, FocusRequest* focusRequest, QWidget* parent);
    ~WebSearchTab() override;

    AppSearchField* field() const;
    QProgressBar* progressBar() const;
    WebSearchResultList* list() const { return m_list; }
    QLabel* unavailableNote() const { return m_unavailable; }
    const WebSearchResultExtents& extents() const { return m_extents; }
    // Whether a pass of row measuring is waiting to run.
    bool isMeasuring() const { return m_measureCall.isScheduled(); }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void searchTextUpdated(const QString& text);
    void searchResultUpdated();
    void scheduleRefresh();
    void refresh();
    void syncExtentKey();
    void measurePass();
    void scheduleMeasurePass();
    double measureRow(int index);
    QWidget* makeRow(int index, QWidget* parent);
    void scrollToMatch(std::optional<int> index);
    std::optional<int> resultCount() const;

    QPointer<WebViewNavigationController> m_navigation;
    PopoverSearchPanel* m_panel;
    QStackedWidget* m_resultArea;
    QLabel* m_unavailable;
    QWidget* m_empty;
    WebSearchResultList* m_list;
    WebSearchResultExtents m_extents;
    std::optional<int> m_lastCurrentMatchIndex;
    CoalescedCall m_refreshCall {this, [this] { refresh(); }};
    CoalescedCall m_measureCall {this, [this] { measurePass(); }};
};

} // namespace veloran
