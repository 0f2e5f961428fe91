/*
 * Shows the navigation controller's search as a field, a count and a list of snippets. Typed text
 * goes to the controller; its change signal comes back through a coalesced refresh, which updates
 * the panel, picks the result page and measures rows. Measuring runs in short passes that
 * reschedule themselves until enough height below the scroll position is known. The extents are
 * valid for one key of matches, text, width, font, direction and weight, so syncExtentKey runs
 * before rows are measured. Scrolling to a match measures on its own, outside the passes.
 */
#include "app/web_pages/widgets/web_search_tab.h"

#include "app/popovers/widgets/popover_search_panel.h"
#include "app/theme/application_constants.h"
#include "app/theme/highlighted_spans.h"
#include "app/web_pages/web_view_navigation_controller.h"
#include "app/web_pages/widgets/web_search_result_list.h"
#include "app/widgets/app_search_field.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/centred_label.h"
#include "app/widgets/search_result_tile.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace veloran {

namespace {

// The values are the indexes in the result stack, so the widgets must be inserted in this order.
enum ResultPage { unavailablePage, emptyPage, listPage };

QList<TextSpan> rowSpans(
    const WebViewNavigationController& navigation, int index, const TextStyle& highlight)
{
    // The match's start and end are positions in this page text, so both are taken from the
    // controller together. A missing text becomes an empty one and an index past the end a default
    // match.
    const QString text = navigation.pageText().value_or(QString());
    const WebSearchMatch match = navigation.matches().value(index);
    return searchSnippetSpans(
        searchSnippet(text, webDisplayText, match.start, match.end), highlight);
}

} // namespace

WebSearchTab::WebSearchTab(
    WebViewNavigationController* navigation, FocusRequest* focusRequest, QWidget* parent)
    : QWidget(parent)
    , m_navigation(navigation)
    , m_panel(new PopoverSearchPanel(QStringLiteral("Search Web Page"), focusRequest, this))
    , m_resultArea(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("webSearchTab"));
    AppSearchField* field = m_panel->field();
    AppSearchFieldOptions options = field->options();
    options.enabled = navigation->isReady();
    field->setOptions(std::move(options));
    field->setObjectName(QStringLiteral("web-search-field"));
    // Set before textChanged is connected below, so showing the existing query does not count as
    // typing.
    field->setText(navigation->query());

    m_unavailable
        = centredLabel(QStringLiteral("webSearchUnavailable"), TypeScale::bodyMedium, m_resultArea);
    m_unavailable->setText(QStringLiteral("Search becomes available once the page loads."));
    m_empty = new QWidget(m_resultArea);
    m_list = new WebSearchResultList(
        &m_extents, [this](int index, QWidget* parent) { return makeRow(index, parent); },
        m_resultArea);
    m_resultArea->insertWidget(unavailablePage, m_unavailable);
    m_resultArea->insertWidget(emptyPage, m_empty);
    m_resultArea->insertWidget(listPage, m_list);
    m_panel->setResultArea(m_resultArea, m_list, maxLines);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_panel);

    // Taken at opening, so the first change signal scrolls only if the current match has moved
    // since.
    m_lastCurrentMatchIndex = navigation->currentMatchIndex();
    connect(navigation, &WebViewNavigationController::changed, this,
        &WebSearchTab::searchResultUpdated);
    connect(field->lineEdit(), &QLineEdit::textChanged, this, &WebSearchTab::searchTextUpdated);
    const QPointer<WebViewNavigationController> controller = navigation;
    connect(field, &AppSearchField::nextRequested, this, [controller] {
        if (controller)
            controller->goToNextMatch();
    });
    connect(field, &AppSearchField::previousRequested, this, [controller] {
        if (controller)
            controller->goToPreviousMatch();
    });
    connect(field, &AppSearchField::cleared, this, [controller] {
        if (controller)
            controller->clearSearch();
    });
    connect(m_list, &WebSearchResultList::widthChanged, this, &WebSearchTab::scheduleMeasurePass);
    // Scrolling resumes measuring when less than one screen below the view is known: with a
    // viewport of 300 and an offset of 400, rows are wanted down to 400 + 2 * 300 = 1000.
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (m_extents.measuredCount() < m_extents.rowCount()
            && m_extents.measuredHeight() < m_list->scrollOffset() + 2 * m_list->viewportHeight())
            scheduleMeasurePass();
    });
    // The tab is not visible yet, so this sets the panel and the page but measures nothing;
    // showEvent makes the first pass.
    refresh();
}

WebSearchTab::~WebSearchTab() = default;

AppSearchField* WebSearchTab::field() const
{
    return m_panel->field();
}

QProgressBar* WebSearchTab::progressBar() const
{
    return m_panel->progressBar();
}

void WebSearchTab::searchTextUpdated(const QString& text)
{
    // Text equal to the query is not sent, so writing the query back into the field starts no new
    // search.
    if (m_navigation && text != m_navigation->query())
        m_navigation->search(text);
}

void WebSearchTab::searchResultUpdated()
{
    if (!m_navigation)
        return;
    const std::optional<int> current = m_navigation->currentMatchIndex();
    if (current != m_lastCurrentMatchIndex) {
        m_lastCurrentMatchIndex = current;
        QPointer<WebSearchTab> self(this);
        // Runs from the event loop, after the controller's signal has been delivered. The index is
        // the one seen at the change; if it changes twice, both scrolls run in order and the later
        // one decides.
        QTimer::singleShot(0, this, [self, current] {
            if (self)
                self->scrollToMatch(current);
        });
    }
    scheduleRefresh();
}

// No value means there is nothing to count: a blank query, text still loading, or no page text.
// Zero means a search that found nothing. It reads the controller unchecked, so callers must have
// made sure it is there.
std::optional<int> WebSearchTab::resultCount() const
{
    if (m_navigation->query().trimmed().isEmpty() || m_navigation->isLoadingText()
        || !m_navigation->pageText())
        return std::nullopt;
    return int(m_navigation->matches().size());
}

void WebSearchTab::scheduleRefresh()
{
    // Coalesced: the controller reports many changes in a row.
    m_refreshCall.schedule();
}

void WebSearchTab::refresh()
{
    if (!m_navigation)
        return;
    const WebViewNavigationController& navigation = *m_navigation;
    const std::optional<int> current = navigation.currentMatchIndex();
    PopoverSearchPanel::Matches shown;
    shown.current = current;
    shown.total = int(navigation.matches().size());
    shown.resultCount = resultCount();
    shown.enabled = navigation.isReady();
    shown.searching = navigation.isLoadingText();
    m_panel->showMatches(shown);
    // The page is chosen before measuring, because a list on a hidden page of the stack is not
    // visible and measurePass would return at once.
    m_resultArea->setCurrentIndex(!navigation.isReady() ? unavailablePage
            : !navigation.pageText()                    ? emptyPage
                                                        : listPage);
    measurePass();
    // Last, so that it also reaches the tiles that the pass has just placed.
    m_panel->selectTiles(current);
}

// Collects everything a row's height depends on. The highlight weight belongs to it because
// heavier text is wider and can wrap differently.
void WebSearchTab::syncExtentKey()
{
    WebSearchExtentKey key;
    if (m_navigation) {
        key.matches = m_navigation->matches();
        key.pageText = m_navigation->pageText().value_or(QString());
    }
    key.width = m_list->viewport()->width();
    key.font = m_panel->measuringFont();
    key.direction = layoutDirection();
    key.highlightWeight = ApplicationConstants::searchHighlightStyle(appThemeOf(this).colorScheme)
                              .fontWeight.value_or(0);
    if (m_extents.setKey(key))
        m_list->placeRows(true);
    // Without a controller the list has no rows, so makeRow and measureRow, which read it
    // unchecked, have no index to be called with.
    m_extents.setRowCount(m_navigation ? int(m_navigation->matches().size()) : 0);
}

void WebSearchTab::measurePass()
{
    if (!m_navigation || !m_list->isVisible())
        return;
    syncExtentKey();
    const int count = m_extents.rowCount();
    // The rows in view and a screen below them: rows further down are measured when the list
    // comes near them (or to scroll to a match there).
    const double wanted = m_list->scrollOffset() + 2 * m_list->viewportHeight();
    // Limits one pass, so a long result list does not hold up the event loop.
    const std::function<bool()> budget = PopoverSearchPanel::measuringBudget();
    const bool remaining = m_extents.measure(
        count, [this](int index) { return measureRow(index); },
        [&] { return m_extents.measuredHeight() < wanted && budget(); });
    // True when the budget ended the pass early. With 600 wanted and 440 measured another pass is
    // scheduled; at 616 the list waits for a scroll, a resize or a new key.
    if (remaining && m_extents.measuredHeight() < wanted)
        scheduleMeasurePass();
    // Places what is measured so far, even when another pass follows.
    m_list->placeRows();
}

void WebSearchTab::scheduleMeasurePass()
{
    m_measureCall.schedule();
}

double WebSearchTab::measureRow(int index)
{
    const TextStyle highlight
        = ApplicationConstants::searchHighlightStyle(appThemeOf(this).colorScheme);
    // The key's width is preferred, so all rows under one key are measured at the same width even
    // if the viewport has changed since.
    const int width = m_extents.key() ? m_extents.key()->width : m_list->viewport()->width();
    return m_panel->measureTile(rowSpans(*m_navigation, index, highlight), width);
}

QWidget* WebSearchTab::makeRow(int index, QWidget* parent)
{
    const TextStyle highlight
        = ApplicationConstants::searchHighlightStyle(appThemeOf(this).colorScheme);
    const std::optional<int> current = m_navigation->currentMatchIndex();
    QPointer<WebViewNavigationController> navigation = m_navigation;
    SearchResultTile* tile = m_panel->makeTile(
        rowSpans(*m_navigation, index, highlight), index, current == index, parent);
    // Holds the controller weakly, as a tile can be tapped after the controller has gone. The
    // index is that of the row when it was made.
    connect(tile, &SearchResultTile::tapped, this, [navigation, index] {
        if (navigation)
            navigation->goToMatch(index);
    });
    return tile;
}

// A hidden list is left where it is. An index that is missing or out of range skips the measuring
// here but is still passed to webSearchScrollTarget, which may answer with no target.
void WebSearchTab::scrollToMatch(std::optional<int> index)
{
    if (!m_navigation || !m_list->isVisible())
        return;
    syncExtentKey();
    const int count = int(m_navigation->matches().size());
    const WebSearchResultExtents::Measure measure = [this](int row) { return measureRow(row); };
    if (index && *index >= 0 && *index < count) {
        // The rows above it are measured now, so the range reaches it.
        m_extents.extentAt(*index, measure);
        m_list->placeRows();
    }
    // Computed after placeRows, so the maximum scroll offset already counts the rows just
    // measured.
    const std::optional<double> target
        = webSearchScrollTarget(m_extents, measure, index, count, m_list->scrollOffset(),
            m_list->viewportHeight(), m_list->maxScrollOffset(), WebSearchResultList::rowGap);
    if (target)
        m_list->animateTo(*target);
}

void WebSearchTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Passes asked for while the list was hidden did nothing, so the work is caught up here.
    measurePass();
}

void WebSearchTab::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // After the event: a style change reaches every widget in turn, and measuring again may
    // replace rows that are still on that round.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange
        || event->type() == QEvent::StyleChange)
        scheduleMeasurePass();
}

} // namespace veloran
