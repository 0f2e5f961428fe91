#pragma once

#include "app/app_export.h"
#include "app/shortcuts/widgets/app_action_handlers.h"

#include <QWidget>

namespace veloran {

class FocusRequest;
class NavigationPopoverScaffold;
class WebSearchTab;
class WebViewNavigationBottomBar;
class WebViewNavigationController;
class WebViewZoomTarget;

// The content of a web page's navigation popover: the Search tab over the bottom bar. While
// the popover is the current route it answers Web View Navigation (which closes it) and the
// search-field action (which focuses the field), and through the bar the zoom and paging keys.
// Both objects belong to the page and must outlive the body.
class VELORAN_APP_EXPORT WebViewNavigationPopoverBody : public QWidget
{
    Q_OBJECT

public:
    WebViewNavigationPopoverBody(WebViewNavigationController* navigation,
        WebViewZoomTarget* zoomTarget, QWidget* parent = nullptr);

    NavigationPopoverScaffold* scaffold() const { return m_scaffold; }
    WebSearchTab* searchTab() const { return m_searchTab; }
    WebViewNavigationBottomBar* bottomBar() const { return m_bottomBar; }
    FocusRequest* focusRequest() const { return m_focusRequest; }
    AppActionHandlers* actions() const { return m_actions; }

private:
    FocusRequest* m_focusRequest;
    WebSearchTab* m_searchTab = nullptr;
    WebViewNavigationBottomBar* m_bottomBar = nullptr;
    NavigationPopoverScaffold* m_scaffold = nullptr;
    AppActionHandlers* m_actions = nullptr;
};

} // namespace veloran
