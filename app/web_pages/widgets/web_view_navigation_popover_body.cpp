/*
 * Builds everything in the constructor and then only hands out its parts. The search tab and the
 * bottom bar go into the scaffold's options, and the scaffold alone fills the body's zero-margin
 * layout. One FocusRequest links the search-field action to the search tab, so the action needs no
 * knowledge of the field itself.
 */
#include "app/web_pages/widgets/web_view_navigation_popover_body.h"

#include "app/popovers/widgets/anchored_popover.h"
#include "app/popovers/widgets/navigation_popover_scaffold.h"
#include "app/shortcuts/focus_request.h"
#include "app/web_pages/widgets/web_search_tab.h"
#include "app/web_pages/widgets/web_view_navigation_bottom_bar.h"

#include <QVBoxLayout>

namespace veloran {

WebViewNavigationPopoverBody::WebViewNavigationPopoverBody(
    WebViewNavigationController* navigation, WebViewZoomTarget* zoomTarget, QWidget* parent)
    : QWidget(parent)
    , m_focusRequest(new FocusRequest(this))
{
    setObjectName(QStringLiteral("webViewNavigationPopoverBody"));
    // Takes m_focusRequest, which therefore has to exist already; the initialiser list makes it.
    m_searchTab = new WebSearchTab(navigation, m_focusRequest, nullptr);
    m_bottomBar = new WebViewNavigationBottomBar(navigation, zoomTarget);

    NavigationPopoverScaffold::Options options;
    options.tabs = {{IconGlyph {0xE880}, QStringLiteral("Search"), m_searchTab}};
    options.bottomBar = m_bottomBar;
    options.initialIndex = 0;
    // The options are moved away here, so later access to the tab and the bar goes through the
    // members.
    m_scaffold = new NavigationPopoverScaffold(std::move(options), this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_scaffold);

    m_actions = new AppActionHandlers(this,
        {
            // The shortcut that opens the popover closes it.
            {AppAction::webViewNavigation,
                [this] { DismissPdfNavigationPopoverAction(this).invoke(); }},
            {AppAction::webSearchField, [this] { m_focusRequest->request(); }},
        },
        true, false);
}

} // namespace veloran
