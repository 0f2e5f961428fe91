#pragma once

#include "app/app_export.h"
#include "app/controls/pdf_navigation/pdf_navigation_popover_config.h"
#include "app/shortcuts/app_action_handlers.h"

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

    NavigationPopoverScaffold* scaffold() const { return scaffold_; }
    PdfNavigationBottomBar* bottomBar() const { return bottomBar_; }
    PdfSearchTab* searchTab() const { return searchTab_; }
    PdfOutlineTab* outlineTab() const { return outlineTab_; }
    PdfThumbnailsTab* thumbnailsTab() const { return thumbnailsTab_; }
    PdfSearchTabBadge* searchBadge() const { return badge_; }
    FocusRequest* focusRequest() const { return focusRequest_; }
    AppActionHandlers* tabActions() const { return tabActions_; }

    PdfNavigationTabId currentTab() const;
    // Shows the tab and remembers it.
    void selectTab(PdfNavigationTabId tab);

private:
    AppActionCallbacks tabActionMap();

    PdfNavigationPopoverConfig config_;
    FocusRequest* focusRequest_;
    PdfSearchTab* searchTab_ = nullptr;
    PdfOutlineTab* outlineTab_ = nullptr;
    PdfThumbnailsTab* thumbnailsTab_ = nullptr;
    PdfNavigationBottomBar* bottomBar_ = nullptr;
    NavigationPopoverScaffold* scaffold_ = nullptr;
    PdfSearchTabBadge* badge_ = nullptr;
    AppActionHandlers* tabActions_ = nullptr;
};

} // namespace veloran
