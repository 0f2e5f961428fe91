/*
 * Builds the popover's search, outline and thumbnail pages from one holder, puts them in a tab
 * scaffold with a bottom bar, and connects shortcuts to them. Taps on a tab and shortcuts both end
 * in config_.onTabChanged, the first through the scaffold's onTabTap and the second through
 * selectTab. Tab ids and scaffold indexes are converted through allPdfNavigationTabIds. The focus
 * request is shared with the search page, so a shortcut can ask for the search field without
 * knowing the field itself.
 */
#include "app/controls/pdf_navigation/pdf_navigation_popover_body.h"

#include "app/controls/pdf_navigation/pdf_navigation_bottom_bar.h"
#include "app/controls/pdf_navigation/pdf_outline_tab.h"
#include "app/controls/pdf_navigation/pdf_search_tab.h"
#include "app/controls/pdf_navigation/pdf_search_tab_badge.h"
#include "app/controls/pdf_navigation/pdf_thumbnails_tab.h"
#include "app/controls/popover/anchored_popover.h"
#include "app/controls/popover/navigation_popover_scaffold.h"
#include "app/shortcuts/focus_request.h"

#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace veloran {

namespace {

struct TabSpec
{
    PdfNavigationTabId id;
    IconGlyph icon;
    const char* label;
};

// The order must match allPdfNavigationTabIds: a spec's place here becomes its index in the
// scaffold, while positionOf, onTabTap and currentTab work from the other list.
const TabSpec tabSpecs[] = {
    {PdfNavigationTabId::search, IconGlyph {0xE880}, "Search"},
    {PdfNavigationTabId::tableOfContent, IconGlyph {0xE8DE, true}, "Table of Content"},
    {PdfNavigationTabId::thumbnails, IconGlyph {0xE674, true}, "Thumbnails"},
};

// An id that is not in the list falls back to the first tab.
int positionOf(PdfNavigationTabId id)
{
    const auto it = std::find(allPdfNavigationTabIds.begin(), allPdfNavigationTabIds.end(), id);
    return it == allPdfNavigationTabIds.end() ? 0 : int(it - allPdfNavigationTabIds.begin());
}

} // namespace

PdfNavigationPopoverBody::PdfNavigationPopoverBody(
    PdfNavigationPopoverConfig config, QWidget* parent)
    : QWidget(parent)
    , config_(std::move(config))
    , focusRequest_(new FocusRequest(this))
{
    setObjectName(QStringLiteral("pdfNavigationPopoverBody"));
    PdfViewerControllerHolding* holder = config_.holder;
    searchTab_ = new PdfSearchTab(holder->textSearcherListenable(), focusRequest_);
    outlineTab_ = new PdfOutlineTab(holder->outline(), holder);
    thumbnailsTab_
        = new PdfThumbnailsTab(holder->documentRef(), holder, *config_.pageDistributionListenable);
    bottomBar_ = new PdfNavigationBottomBar(config_);

    QList<NavigationPopoverTab> tabs;
    for (const TabSpec& spec : tabSpecs) {
        QWidget* page = spec.id == PdfNavigationTabId::search ? static_cast<QWidget*>(searchTab_)
            : spec.id == PdfNavigationTabId::tableOfContent   ? static_cast<QWidget*>(outlineTab_)
                                                              : thumbnailsTab_;
        tabs.append({spec.icon, QString::fromUtf8(spec.label), page});
    }
    NavigationPopoverScaffold::Options options;
    options.tabs = std::move(tabs);
    options.bottomBar = bottomBar_;
    options.initialIndex = positionOf(config_.initialTab);
    options.onTabTap = [this](int index) {
        if (config_.onTabChanged && index >= 0 && index < int(allPdfNavigationTabIds.size()))
            config_.onTabChanged(allPdfNavigationTabIds.at(size_t(index)));
    };
    scaffold_ = new NavigationPopoverScaffold(std::move(options), this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(scaffold_);

    // Made after the scaffold, because the badge is given the scaffold's button for the search
    // tab.
    badge_ = new PdfSearchTabBadge(holder->textSearcherListenable(),
        scaffold_->tabButtons().at(positionOf(PdfNavigationTabId::search)));
    tabActions_ = new AppActionHandlers(this, tabActionMap(), true, false);
}

PdfNavigationTabId PdfNavigationPopoverBody::currentTab() const
{
    // Clamped so that at() cannot go out of range: an index of -1 gives the first tab.
    const int index
        = std::clamp(scaffold_->currentIndex(), 0, int(allPdfNavigationTabIds.size()) - 1);
    return allPdfNavigationTabIds.at(size_t(index));
}

// Reports the tab to the config even when it was already the current one.
void PdfNavigationPopoverBody::selectTab(PdfNavigationTabId tab)
{
    scaffold_->setCurrentIndex(positionOf(tab));
    if (config_.onTabChanged)
        config_.onTabChanged(tab);
}

AppActionCallbacks PdfNavigationPopoverBody::tabActionMap()
{
    return {
        // The shortcut that opens the popover closes it.
        {AppAction::pdfNavigation, [this] { DismissPdfNavigationPopoverAction(this).invoke(); }},
        {AppAction::pdfSearchTab, [this] { selectTab(PdfNavigationTabId::search); }},
        {AppAction::pdfTableOfContentTab,
            [this] { selectTab(PdfNavigationTabId::tableOfContent); }},
        {AppAction::pdfThumbnailsTab, [this] { selectTab(PdfNavigationTabId::thumbnails); }},
        {AppAction::pdfSearchField,
            [this] {
                // The search page is brought up before the request, because LoadedPdfSearchTab
                // uses up a request but gives its field the focus only while visible.
                selectTab(PdfNavigationTabId::search);
                focusRequest_->request();
            }},
    };
}

} // namespace veloran
