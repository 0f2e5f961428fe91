#include "app/web_pages/widgets/web_search_tab.h"

#include "app/popovers/widgets/anchored_popover.h"
#include "app/shortcuts/focus_request.h"
#include "app/theme/application_constants.h"
#include "app/theme/highlighted_spans.h"
#include "app/web_pages/web_view_navigation_controller.h"
#include "app/web_pages/widgets/web_search_result_list.h"
#include "app/widgets/app_search_field.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/centred_label.h"
#include "app/widgets/highlighted_text.h"
#include "app/widgets/search_result_tile.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace veloran {

namespace {

// Measuring rows ahead of layout takes at most this long per pass; the rest follows in the
// next passes.
constexpr qint64 measureNanosecondsPerPass = 4'000'000;

enum ResultPage { unavailablePage, emptyPage, listPage };

QList<TextSpan> rowSpans(
    const WebViewNavigationController& navigation, int index, const TextStyle& highlight)
{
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
    , m_focusRequest(focusRequest)
    , m_progress(new QProgressBar(this))
    , m_resultArea(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("webSearchTab"));
    AppSearchFieldOptions options;
    options.hintText = QStringLiteral("Search Web Page");
    options.autofocus = true;
    options.maxWidth = 660;
    options.enabled = navigation->isReady();
    m_field = new AppSearchField(std::move(options), this);
    m_field->setObjectName(QStringLiteral("web-search-field"));
    m_field->setText(navigation->query());

    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    m_progress->setRange(0, 0);
    auto* strip = new QWidget(this);
    strip->setFixedHeight(4);
    auto* stripLayout = new QVBoxLayout(strip);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    stripLayout->addWidget(m_progress);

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
    m_measurer = new HighlightedText(m_list->viewport());
    m_measurer->setBaseStyle(searchSnippetRootStyle());
    m_measurer->setMaxLines(maxLines);
    m_measurer->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(strip);
    auto* fieldRow = new QHBoxLayout;
    fieldRow->setContentsMargins(8, 0, 8, 0);
    fieldRow->addWidget(m_field);
    layout->addLayout(fieldRow);
    layout->addSpacing(12);
    auto* resultRow = new QHBoxLayout;
    resultRow->setContentsMargins(8, 0, 8, 0);
    resultRow->addWidget(m_resultArea);
    layout->addLayout(resultRow, 1);

    m_lastCurrentMatchIndex = navigation->currentMatchIndex();
    connect(navigation, &WebViewNavigationController::changed, this,
        &WebSearchTab::searchResultUpdated);
    connect(m_field->lineEdit(), &QLineEdit::textChanged, this, &WebSearchTab::searchTextUpdated);
    connect(m_list, &WebSearchResultList::widthChanged, this, &WebSearchTab::scheduleMeasurePass);
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (m_extents.measuredCount() < m_extents.rowCount()
            && m_extents.measuredHeight() < m_list->scrollOffset() + 2 * m_list->viewportHeight())
            scheduleMeasurePass();
    });
    refresh();
    if (m_focusRequest) {
        connect(m_focusRequest, &FocusRequest::changed, this, &WebSearchTab::handleFocusRequest);
        handleFocusRequest();
    }
}

WebSearchTab::~WebSearchTab() = default;

bool WebSearchTab::handleSearchFieldKeyEvent(QWidget* context, QKeyEvent* event)
{
    if (event->type() != QEvent::KeyPress || event->key() != Qt::Key_Escape)
        return false;
    DismissPdfNavigationPopoverAction(context).invoke();
    return true;
}

void WebSearchTab::searchTextUpdated(const QString& text)
{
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
        QTimer::singleShot(0, this, [self, current] {
            if (self)
                self->scrollToMatch(current);
        });
    }
    scheduleRefresh();
}

void WebSearchTab::handleFocusRequest()
{
    if (!m_focusRequest || !m_focusRequest->consume())
        return;
    QPointer<WebSearchTab> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->m_field->lineEdit()->setFocus(Qt::ShortcutFocusReason);
    });
}

std::optional<int> WebSearchTab::resultCount() const
{
    if (m_navigation->query().trimmed().isEmpty() || m_navigation->isLoadingText()
        || !m_navigation->pageText())
        return std::nullopt;
    return int(m_navigation->matches().size());
}

void WebSearchTab::scheduleRefresh()
{
    // Coalesced, and never inside a call of the field's own callbacks, which setOptions
    // replaces.
    m_refreshCall.schedule();
}

void WebSearchTab::refresh()
{
    if (!m_navigation)
        return;
    const WebViewNavigationController& navigation = *m_navigation;
    const std::optional<int> current = navigation.currentMatchIndex();
    const int count = int(navigation.matches().size());
    AppSearchFieldOptions options = m_field->options();
    QPointer<WebSearchTab> self(this);
    options.enabled = navigation.isReady();
    options.onKeyEvent
        = [self](QKeyEvent* event) { return self && handleSearchFieldKeyEvent(self, event); };
    options.onNext = [self] {
        if (self && self->m_navigation)
            self->m_navigation->goToNextMatch();
    };
    options.onPrevious = [self] {
        if (self && self->m_navigation)
            self->m_navigation->goToPreviousMatch();
    };
    options.onClear = [self] {
        if (!self || !self->m_navigation)
            return;
        self->m_navigation->clearSearch();
        self->m_field->lineEdit()->setFocus(Qt::OtherFocusReason);
    };
    options.onStop = {};
    options.currentIndex = current;
    options.resultCount = resultCount();
    options.nextEnabled = current && *current + 1 < count;
    options.previousEnabled = current && *current > 0;
    m_field->setOptions(std::move(options));

    m_progress->setVisible(navigation.isLoadingText());
    m_resultArea->setCurrentIndex(!navigation.isReady() ? unavailablePage
            : !navigation.pageText()                    ? emptyPage
                                                        : listPage);
    measurePass();
    for (QWidget* widget : m_list->rowWidgets()) {
        if (auto* tile = qobject_cast<SearchResultTile*>(widget))
            tile->setSelected(current && tile->property("matchIndex").toInt() == *current);
    }
}

void WebSearchTab::syncExtentKey()
{
    WebSearchExtentKey key;
    if (m_navigation) {
        key.matches = m_navigation->matches();
        key.pageText = m_navigation->pageText().value_or(QString());
    }
    key.width = m_list->viewport()->width();
    key.font = m_measurer->font();
    key.direction = layoutDirection();
    key.highlightWeight = ApplicationConstants::searchHighlightStyle(appThemeOf(this).colorScheme)
                              .fontWeight.value_or(0);
    if (m_extents.setKey(key))
        m_list->placeRows(true);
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
    QElapsedTimer clock;
    clock.start();
    const bool remaining = m_extents.measure(
        count, [this](int index) { return measureRow(index); },
        [&] {
            return m_extents.measuredHeight() < wanted
                && clock.nsecsElapsed() < measureNanosecondsPerPass;
        });
    if (remaining && m_extents.measuredHeight() < wanted)
        scheduleMeasurePass();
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
    m_measurer->setSpans(rowSpans(*m_navigation, index, highlight));
    const int width = m_extents.key() ? m_extents.key()->width : m_list->viewport()->width();
    return m_measurer->heightForWidth(width - tileInset) + tileInset + WebSearchResultList::rowGap;
}

QWidget* WebSearchTab::makeRow(int index, QWidget* parent)
{
    const TextStyle highlight
        = ApplicationConstants::searchHighlightStyle(appThemeOf(this).colorScheme);
    const std::optional<int> current = m_navigation->currentMatchIndex();
    QPointer<WebViewNavigationController> navigation = m_navigation;
    auto* tile = new SearchResultTile(rowSpans(*m_navigation, index, highlight), current == index,
        searchSnippetRootStyle(), maxLines, parent);
    connect(tile, &SearchResultTile::tapped, this, [navigation, index] {
        if (navigation)
            navigation->goToMatch(index);
    });
    tile->setProperty("matchIndex", index);
    return tile;
}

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
    const std::optional<double> target
        = webSearchScrollTarget(m_extents, measure, index, count, m_list->scrollOffset(),
            m_list->viewportHeight(), m_list->maxScrollOffset(), WebSearchResultList::rowGap);
    if (target)
        m_list->animateTo(*target);
}

void WebSearchTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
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
