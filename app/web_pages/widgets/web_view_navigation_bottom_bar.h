#pragma once

#include "app/app_export.h"
#include "app/shortcuts/widgets/app_action_handlers.h"
#include "app/web_pages/web_navigation_bar_state.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

namespace veloran {

class NavigationPopoverActionButton;
class NavigationPopoverBottomBar;
class WebViewNavigationController;
class WebViewZoomTarget;

// The bottom bar of a web page's navigation popover: Zoom In and Zoom Out through the page's
// zoom steps (a long press or right click opens the zoom popover), and First, Previous, Next
// and Last Page, which scroll the page. An invisible copy of the document bar's distribution
// selector keeps the groups where they sit in the document bar. Buttons and keys follow the
// page script: while it is not ready nothing is enabled or answered. Both objects must outlive
// the bar.
class VELORAN_APP_EXPORT WebViewNavigationBottomBar : public QWidget
{
    Q_OBJECT

public:
    static constexpr int endGap = 60;

    WebViewNavigationBottomBar(WebViewNavigationController* navigation,
        WebViewZoomTarget* zoomTarget, QWidget* parent = nullptr);
    ~WebViewNavigationBottomBar() override;

    WebNavigationBarState state() const;
    // The keys the bar answers now.
    AppActionCallbacks actions() const;

    NavigationPopoverActionButton* button(AppAction action) const;
    NavigationPopoverBottomBar* bar() const { return m_bar; }

private:
    void refresh();
    void openZoomPopover(QWidget* anchor);

    QPointer<WebViewNavigationController> m_navigation;
    QPointer<WebViewZoomTarget> m_zoomTarget;
    NavigationPopoverBottomBar* m_bar = nullptr;
    std::optional<WebNavigationBarState> m_shown;
};

} // namespace veloran
