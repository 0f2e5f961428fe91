/*
 * Runs the search tab of one document: a search field with progress and match count above a list
 * of results grouped under page headers. Typed text goes to the searcher, whose change signal
 * leads back to searchResultUpdated; there the rows follow the new matches, get measured and a
 * panel refresh is scheduled. Row heights are measured in slices against the layout kept in
 * m_itemLayout and are dropped when its width or fonts change. Stepping to a match waits for the
 * searcher's jump and then scrolls the list to that match's row.
 */
#include "app/reader_search/widgets/loaded_pdf_search_tab.h"

#include "app/popovers/widgets/popover_search_panel.h"
#include "app/reader/document_text_searcher.h"
#include "app/reader/pdf_search_pattern.h"
#include "app/reader_search/widgets/pdf_search_result_list.h"
#include "app/theme/application_constants.h"
#include "app/theme/highlighted_spans.h"
#include "app/theme/typography.h"
#include "app/widgets/app_search_field.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/search_result_tile.h"
#include "engine/async.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace veloran {

namespace {

// Used both for a header's margins in makeRow and for its height in measureItem, which have to
// agree or the rows below would be misplaced.
constexpr int headerAbove = 8;
constexpr int headerBelow = 4;

} // namespace

bool PdfSearchItemLayout::measuresLike(const PdfSearchItemLayout& other) const
{
    // Colours do not change a height; font, size and weight do.
    return width == other.width && font == other.font && headerFont == other.headerFont
        && highlightStyle.fontWeight == other.highlightStyle.fontWeight
        && highlightStyle.fontSize == other.highlightStyle.fontSize;
}

SearchSnippet searchResultSnippet(const PdfTextMatch& result)
{
    // Match positions count from the same origin as contextStart, while the snippet needs them
    // within the context: a match from 120 to 125 in a context starting at 100 becomes 20 to 25.
    return searchSnippet(result.context, pdfDisplayText, result.start - result.contextStart,
        result.end - result.contextStart);
}

LoadedPdfSearchTab::LoadedPdfSearchTab(
    PdfTextSearcherRef searcher, FocusRequest* focusRequest, QWidget* parent)
    : QWidget(parent)
    , m_searcher(std::move(searcher))
    , m_panel(new PopoverSearchPanel(QStringLiteral("Search PDF"), focusRequest, this))
    , m_list(nullptr)
{
    // Takes up a search the searcher already holds, so the field shows its text. A pattern that is
    // not a plain string leaves the field empty.
    const std::optional<PdfSearcherPattern> pattern = m_searcher->pattern();
    m_searchedText = pattern && std::holds_alternative<QString>(*pattern)
        ? std::get<QString>(*pattern)
        : QString();

    AppSearchField* field = m_panel->field();
    field->setObjectName(QStringLiteral("pdf-search-field"));
    // Filled before textChanged is connected below, so showing the earlier text does not start the
    // search again.
    field->setText(m_searchedText);

    m_list = new PdfSearchResultList(
        &m_rows, [this](int row, QWidget* parent) { return makeRow(row, parent); }, this);
    m_panel->setResultArea(m_list, m_list, std::nullopt);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_panel);

    connect(m_searcher.get(), &DocumentTextSearcher::changed, this,
        &LoadedPdfSearchTab::searchResultUpdated);
    // Only text changes start a search; moving the cursor or selection does not.
    connect(
        field->lineEdit(), &QLineEdit::textChanged, this, &LoadedPdfSearchTab::searchTextUpdated);
    connect(field, &AppSearchField::nextRequested, this, [this] { detach(goToNextMatch()); });
    connect(
        field, &AppSearchField::previousRequested, this, [this] { detach(goToPreviousMatch()); });
    // Enter steps to the next match and Shift+Enter to the previous one; the field keeps the focus.
    connect(field, &AppSearchField::keyPressed, this, [this](QKeyEvent* event) {
        if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
            return;
        // Enter on the number pad carries KeypadModifier; removing it makes that key act like the
        // main one. Other combinations, such as Ctrl+Enter, are not accepted here.
        const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
        if (modifiers == Qt::NoModifier) {
            event->accept();
            detach(goToNextMatch());
        } else if (modifiers == Qt::ShiftModifier) {
            event->accept();
            detach(goToPreviousMatch());
        }
    });
    connect(field, &AppSearchField::stopRequested, this, [this] { m_searcher->stopTextSearch(); });
    connect(field, &AppSearchField::cleared, this, [this] { m_searcher->resetTextSearch(); });
    connect(m_list, &PdfSearchResultList::layoutPass, this, &LoadedPdfSearchTab::measurePass);
    // The searcher may already hold matches and would not signal them again, so the first state is
    // fetched here. The refresh is applied directly, not scheduled, so the panel is filled before
    // the constructor returns.
    searchResultUpdated();
    applyRefresh();
}

LoadedPdfSearchTab::~LoadedPdfSearchTab() = default;

AppSearchField* LoadedPdfSearchTab::field() const
{
    return m_panel->field();
}

QProgressBar* LoadedPdfSearchTab::progressBar() const
{
    return m_panel->progressBar();
}

void LoadedPdfSearchTab::searchTextUpdated(const QString& text)
{
    // Compared with the text last sent to the searcher, so the same string does not restart a
    // running search.
    if (text == m_searchedText)
        return;
    m_searchedText = text;
    m_searcher->startTextSearch(text);
    refresh();
}

void LoadedPdfSearchTab::searchResultUpdated()
{
    const QList<PdfTextMatch>& matches = m_searcher->matches();
    double scroll = m_list->scrollOffset();
    const PdfSearchResultRows::Measure measure = [this](int row) { return measureItem(row); };
    // Measuring is offered only once a layout is known; before that, heights would rest on
    // measureItem's fallback fonts.
    const auto change = m_rows.follow(matches, m_itemLayout ? &measure : nullptr, &scroll);
    // Rows that were merely extended are left to the plain placeRows() in measurePass. Other
    // changes ask for placeRows(true), and after an insertion the list also jumps to the offset
    // that was handed to follow by pointer.
    if (change != PdfSearchResultRows::Change::extended) {
        m_list->placeRows(true);
        if (change == PdfSearchResultRows::Change::inserted)
            m_list->jumpTo(scroll);
    }
    measurePass();
    refresh();
}

void LoadedPdfSearchTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Passes made while the list was hidden returned early, so the measuring is caught up here.
    measurePass();
}

PdfSearchItemLayout LoadedPdfSearchTab::currentItemLayout() const
{
    PdfSearchItemLayout layout;
    layout.width = m_list->viewport()->width();
    layout.font = m_panel->measuringFont();
    layout.headerFont = typeScaleFont(TypeScale::titleSmall, m_list->viewport()->font());
    layout.headerFont.setWeight(QFont::Bold);
    layout.highlightStyle
        = ApplicationConstants::searchHighlightStyle(appThemeOf(this).colorScheme);
    return layout;
}

void LoadedPdfSearchTab::measurePass()
{
    // A hidden list is not measured; showEvent runs the pass again.
    if (!m_list->isVisible())
        return;
    const PdfSearchItemLayout layout = currentItemLayout();
    if (!m_itemLayout || !m_itemLayout->measuresLike(layout)) {
        m_rows.forgetExtents();
        m_list->placeRows(true);
    }
    // Must be set before measuring, because measureItem reads it. It is replaced even when the old
    // heights still hold, so that rows built from now on take the current highlight colours.
    m_itemLayout = layout;
    // Measures only as much as the budget allows, so a long result list does not block the
    // interface; m_measureCall is scheduled for the rest, and the rows are placed with what is
    // known so far.
    const bool remaining = m_rows.measure(
        [this](int row) { return measureItem(row); }, PopoverSearchPanel::measuringBudget());
    if (remaining)
        m_measureCall.schedule();
    m_list->placeRows();
}

double LoadedPdfSearchTab::measureItem(int row)
{
    // An entry below zero is a page header holding the negated page number, so -7 stands for "Page
    // 7"; others are indexes into the shown matches. Pages count from 1, so the two cannot
    // collide.
    const int entry = m_rows.entries()[row];
    const int width = m_itemLayout ? m_itemLayout->width : m_list->viewport()->width();
    if (entry < 0) {
        const QFontMetricsF metrics(m_itemLayout ? m_itemLayout->headerFont : font());
        // Mirrors the header label built in makeRow. The gap to the next row is part of the
        // extent, and scrollToItem takes it off again.
        return metrics.height() + headerAbove + headerBelow + PdfSearchResultList::rowGap;
    }
    const TextStyle highlight = m_itemLayout ? m_itemLayout->highlightStyle : TextStyle {};
    return m_panel->measureTile(
        searchSnippetSpans(searchResultSnippet((*m_rows.shownMatches())[entry]), highlight), width);
}

QWidget* LoadedPdfSearchTab::makeRow(int row, QWidget* parent)
{
    const int entry = m_rows.entries()[row];
    if (entry < 0) {
        auto* header = new QLabel(parent);
        header->setObjectName(QStringLiteral("pdfSearchPageHeader"));
        header->setTextFormat(Qt::PlainText);
        header->setText(QStringLiteral("Page %1").arg(-entry));
        header->setFont(m_itemLayout ? m_itemLayout->headerFont : font());
        header->setContentsMargins(0, headerAbove, 0, headerBelow);
        header->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        return header;
    }
    // Copied, because the tile's tap handler keeps it while the list of matches may change;
    // tapResult then looks the match up again.
    const PdfTextMatch result = (*m_rows.shownMatches())[entry];
    const TextStyle highlight = m_itemLayout ? m_itemLayout->highlightStyle : TextStyle {};
    QPointer<LoadedPdfSearchTab> self(this);
    SearchResultTile* tile
        = m_panel->makeTile(searchSnippetSpans(searchResultSnippet(result), highlight), entry,
            shownCurrentIndex() == entry, parent);
    connect(tile, &SearchResultTile::tapped, this, [self, result] {
        if (self)
            detach(self->tapResult(result));
    });
    return tile;
}

std::optional<int> LoadedPdfSearchTab::shownCurrentIndex() const
{
    // Tiles are numbered by the matches the rows show, so the searcher's current index has to be
    // translated before it is compared with a tile.
    return m_rows.shownCurrentIndex(m_searcher->matches(), m_searcher->currentIndex());
}

void LoadedPdfSearchTab::refresh()
{
    // Coalesced: a search reports many changes in a row.
    m_refreshCall.schedule();
}

void LoadedPdfSearchTab::applyRefresh()
{
    const QList<PdfTextMatch>& matches = m_searcher->matches();
    PopoverSearchPanel::Matches shown;
    shown.current = m_searcher->currentIndex();
    shown.total = int(matches.size());
    shown.resultCount = matches.isEmpty() ? std::nullopt : std::optional<int>(int(matches.size()));
    shown.searching = m_searcher->isSearching();
    shown.stoppable = true;
    shown.progress = m_searcher->searchProgress();
    // Reported only after a search for some text has ended without a match, not while one is still
    // running or the field is empty.
    shown.noMatches = !m_searchedText.isEmpty() && !shown.searching && matches.isEmpty();
    m_panel->showMatches(shown);
    m_panel->selectTiles(shownCurrentIndex());
}

QCoro::Task<> LoadedPdfSearchTab::goToNextMatch()
{
    // The tab may be deleted while the jump is awaited, so no member is touched afterwards until
    // this pointer has been checked.
    QPointer<LoadedPdfSearchTab> self(this);
    auto going = m_searcher->goToNextMatch();
    co_await std::move(going);
    if (self)
        conditionScrollPosition();
}

QCoro::Task<> LoadedPdfSearchTab::goToPreviousMatch()
{
    QPointer<LoadedPdfSearchTab> self(this);
    auto going = m_searcher->goToPrevMatch();
    co_await std::move(going);
    if (self)
        conditionScrollPosition();
}

QCoro::Task<> LoadedPdfSearchTab::tapResult(PdfTextMatch result)
{
    // The match may have moved to another index since its tile was built, so it is searched for by
    // equality. If it is gone, the tap does nothing.
    const QList<PdfTextMatch>& matches = m_searcher->matches();
    for (qsizetype i = 0; i < matches.size(); ++i) {
        if (!PdfSearchResultRows::isSameMatch(matches[i], result))
            continue;
        QPointer<LoadedPdfSearchTab> self(this);
        // A reference of its own keeps the searcher alive during the jump even if the tab, and
        // with it m_searcher, is destroyed.
        const PdfTextSearcherRef searcher = m_searcher;
        auto going = searcher->goToMatchOfIndex(int(i));
        co_await std::move(going);
        // No scrolling here, unlike after a next or previous step: the tapped row is already in
        // view.
        if (self)
            refresh();
        co_return;
    }
}

void LoadedPdfSearchTab::conditionScrollPosition()
{
    const std::optional<int> shown = shownCurrentIndex();
    if (shown && *shown < m_rows.itemOfMatch().size()) {
        const int row = m_rows.itemOfMatch()[*shown];
        if (row < m_rows.measuredCount()) {
            scrollToItem(row);
        } else if (m_itemLayout) {
            // The row lies beyond the measured part, so everything up to it is measured at once,
            // without the time budget. The scroll waits for the next turn of the event loop, after
            // the rows have been placed.
            m_rows.measureUpTo(row, [this](int r) { return measureItem(r); });
            m_list->placeRows();
            QPointer<LoadedPdfSearchTab> self(this);
            QTimer::singleShot(0, this, [self, row] {
                if (self)
                    self->scrollToItem(row);
            });
        }
    }
    refresh();
}

void LoadedPdfSearchTab::scrollToItem(int row)
{
    // Checked again because the heights may have been dropped between the timer's start and this
    // call.
    if (row >= m_rows.measuredCount())
        return;
    const double top = m_rows.offsets()[row];
    const double bottom = top + m_rows.extents()[row] - PdfSearchResultList::rowGap;
    const double start = m_list->scrollOffset();
    const double end = start + m_list->viewportHeight();
    // Scrolls no further than needed. With a view 400 high at offset 0, a row from 500 to 560
    // scrolls it to 160, so the row ends at the lower edge; with the view at 300, a row from 100
    // to 160 scrolls it to 100. A row fully in view moves nothing.
    if (bottom > end)
        m_list->animateTo(bottom - m_list->viewportHeight());
    else if (top < start)
        m_list->animateTo(top);
}

} // namespace veloran
