#pragma once

#include "app/app_export.h"
#include "app/navigation_popover/pdf_navigation_popover_config.h"
#include "app/shortcuts/widgets/app_action_handlers.h"

#include <QWidget>

namespace veloran {

class FocusRequest;
class NavigationPopoverScaffold;
class PdfNavigationBottomBar;
class PdfOutlineTab;
class PdfSearchTab;
class PdfSearchTabBadge;
class PdfThumbnailsTab;

// The content of a document's navigation popover: the Search, Table of Content and Thumbnails
// tabs over the bottom bar. While the popover is the current route it answers the document's
// actions in place of the shell: the tab actions, the search field (Search, then its field is
// focused), PDF Navigation (which closes it), and through the bar the distributions, zoom and
// paging.
class VELORAN_APP_EXPORT PdfNavigationPopoverBody : public QWidget
{
    Q_OBJECT

public:
    explicit PdfNavigationPopoverBody(PdfNavigationPopoverConfig config, QWidget* parent = nullptr);

    NavigationPopoverScaffold* scaffold() const { return m_scaffold; }
    PdfNavigationBottomBar* bottomBar() const { return m_bottomBar; }
    PdfSearchTab* searchTab() const { return m_searchTab; }
    PdfOutlineTab* outlineTab() const { return m_outlineTab; }
    PdfThumbnailsTab* thumbnailsTab() const { return m_thumbnailsTab; }
    PdfSearchTabBadge* searchBadge() const { return m_badge; }
    FocusRequest* focusRequest() const { return m_focusRequest; }

    PdfNavigationTabId currentTab() const;
    // Shows the tab; tabChosen() tells it.
    void selectTab(PdfNavigationTabId tab);

signals:
    // The user picked a tab, by a tap or a key.
    void tabChosen(PdfNavigationTabId tab);
    // The user picked a page distribution in the bar.
    void pageDistributionChosen(PdfPageDistribution distribution);

private:
    AppActionCallbacks tabActionMap();

    PdfNavigationPopoverConfig m_config;
    FocusRequest* m_focusRequest;
    PdfSearchTab* m_searchTab = nullptr;
    PdfOutlineTab* m_outlineTab = nullptr;
    PdfThumbnailsTab* m_thumbnailsTab = nullptr;
    PdfNavigationBottomBar* m_bottomBar = nullptr;
    NavigationPopoverScaffold* m_scaffold = nullptr;
    PdfSearchTabBadge* m_badge = nullptr;
};

} // namespace veloran
