/*
 * Assembles the popover from three tabs, the bottom bar and the tab keys, and translates between
 * tab ids and scaffold positions. The holder supplies the searcher, outline and document that the
 * tabs are built on. Taps reported by the scaffold and keys handled by selectTab() both end in
 * tabChosen(), and the bar's distribution choice is passed on as this widget's own signal.
 */
#include "app/navigation_popover/widgets/pdf_navigation_popover_body.h"

#include "app/navigation_popover/widgets/pdf_navigation_bottom_bar.h"
#include "app/navigation_popover/widgets/pdf_outline_tab.h"
#include "app/navigation_popover/widgets/pdf_thumbnails_tab.h"
#include "app/popovers/widgets/anchored_popover.h"
#include "app/popovers/widgets/navigation_popover_scaffold.h"
#include "app/reader_search/widgets/pdf_search_tab.h"
#include "app/reader_search/widgets/pdf_search_tab_badge.h"
#include "app/shortcuts/focus_request.h"

#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace veloran {

namespace {

struct TabEntry
{
    PdfNavigationTabId id;
    IconGlyph icon;
    const char* label;
};

// The pages are added in this order, while positions are looked up in allPdfNavigationTabIds. Both
// must list the ids in the same order, or a tap would report a different tab from the one shown.
const TabEntry tabEntries[] = {
    {PdfNavigationTabId::search, IconGlyph {0xE880}, "Search"},
    {PdfNavigationTabId::tableOfContent, IconGlyph {0xE8DE, true}, "Table of Content"},
    {PdfNavigationTabId::thumbnails, IconGlyph {0xE674, true}, "Thumbnails"},
};

// An id that is not listed falls back to 0, the first tab.
int positionOf(PdfNavigationTabId id)
{
    const auto it = std::find(allPdfNavigationTabIds.begin(), allPdfNavigationTabIds.end(), id);
    return it == allPdfNavigationTabIds.end() ? 0 : int(it - allPdfNavigationTabIds.begin());
}

} // namespace

PdfNavigationPopoverBody::PdfNavigationPopoverBody(
    PdfNavigationPopoverConfig config, QWidget* parent)
    : QWidget(parent)
    , m_config(std::move(config))
    , m_focusRequest(new FocusRequest(this))
{
    setObjectName(QStringLiteral("pdfNavigationPopoverBody"));
    // The holder and pageDistributionListenable are dereferenced below without a check, so the
    // config must provide both.
    PdfViewerControllerHolding* holder = m_config.holder;
    m_searchTab = new PdfSearchTab(holder->textSearcherListenable(), m_focusRequest);
    m_outlineTab = new PdfOutlineTab(holder->outline(), holder, nullptr, m_config.log);
    m_thumbnailsTab
        = new PdfThumbnailsTab(holder->documentRef(), holder, *m_config.pageDistributionListenable);
    // The bar receives a copy, because the body still reads the initial tab from its own config
    // further down.
    m_bottomBar = new PdfNavigationBottomBar(m_config);
    connect(m_bottomBar, &PdfNavigationBottomBar::pageDistributionChosen, this,
        &PdfNavigationPopoverBody::pageDistributionChosen);

    QList<NavigationPopoverTab> tabs;
    for (const TabEntry& entry : tabEntries) {
        QWidget* page = entry.id == PdfNavigationTabId::search ? static_cast<QWidget*>(m_searchTab)
            : entry.id == PdfNavigationTabId::tableOfContent   ? static_cast<QWidget*>(m_outlineTab)
                                                               : m_thumbnailsTab;
        tabs.append({entry.icon, QString::fromUtf8(entry.label), page});
    }
    NavigationPopoverScaffold::Options options;
    options.tabs = std::move(tabs);
    options.bottomBar = m_bottomBar;
    options.initialIndex = positionOf(m_config.initialTab);
    m_scaffold = new NavigationPopoverScaffold(std::move(options), this);
    connect(m_scaffold, &NavigationPopoverScaffold::tabTapped, this, [this](int index) {
        if (index >= 0 && index < int(allPdfNavigationTabIds.size()))
            emit tabChosen(allPdfNavigationTabIds.at(size_t(index)));
    });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_scaffold);

    // The badge attaches to the Search tab's button, which exists only once the scaffold has been
    // built.
    m_badge = new PdfSearchTabBadge(holder->textSearcherListenable(),
        m_scaffold->tabButtons().at(positionOf(PdfNavigationTabId::search)));
    // The tabs' keys, for as long as the body lives.
    new AppActionHandlers(this, tabActionMap(), true, false);
}

PdfNavigationTabId PdfNavigationPopoverBody::currentTab() const
{
    // The clamp keeps at() from throwing: an index of -1 reads as the first tab.
    const int index
        = std::clamp(m_scaffold->currentIndex(), 0, int(allPdfNavigationTabIds.size()) - 1);
    return allPdfNavigationTabIds.at(size_t(index));
}

void PdfNavigationPopoverBody::selectTab(PdfNavigationTabId tab)
{
    // The signal is emitted by hand because the connection in the constructor relays only taps.
    m_scaffold->setCurrentIndex(positionOf(tab));
    emit tabChosen(tab);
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
                // The tab is switched first so that the search field's page is the one shown when
                // focus is requested.
                selectTab(PdfNavigationTabId::search);
                m_focusRequest->request();
            }},
    };
}

} // namespace veloran
