#include "app/reader_search/widgets/loaded_pdf_search_tab.h"

#include "app/popovers/widgets/anchored_popover.h"
#include "app/reader/pdf_search_pattern.h"
#include "app/reader/pdf_text_searcher_handle.h"
#include "app/reader_search/widgets/pdf_search_result_list.h"
#include "app/shortcuts/focus_request.h"
#include "app/theme/application_constants.h"
#include "app/theme/highlighted_spans.h"
#include "app/theme/typography.h"
#include "app/widgets/app_search_field.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/highlighted_text.h"
#include "app/widgets/search_result_tile.h"
#include "engine/async.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

namespace veloran {

namespace {

// Measuring rows ahead of layout takes at most this long per pass; the rest follows in the
// next passes.
constexpr qint64 kMeasureNanosecondsPerPass = 4'000'000;
constexpr int kTileInset = 6; // the tile's 3 around its text
constexpr int kHeaderAbove = 8;
constexpr int kHeaderBelow = 4;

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
    return searchSnippet(result.context, pdfDisplayText, result.start - result.contextStart,
        result.end - result.contextStart);
}

LoadedPdfSearchTab::LoadedPdfSearchTab(
    PdfTextSearcherRef searcher, FocusRequest* focusRequest, QWidget* parent)
    : QWidget(parent)
    , m_searcher(std::move(searcher))
    , m_focusRequest(focusRequest)
    , m_progress(new QProgressBar(this))
    , m_list(nullptr)
    , m_measurer(nullptr)
{
    const std::optional<PdfSearcherPattern> pattern = m_searcher->pattern();
    m_searchedText = pattern && std::holds_alternative<QString>(*pattern)
        ? std::get<QString>(*pattern)
        : QString();

    AppSearchFieldOptions options;
    options.hintText = QStringLiteral("Search PDF");
    options.autofocus = true;
    m_field = new AppSearchField(std::move(options), this);
    m_field->setObjectName(QStringLiteral("pdf-search-field"));
    m_field->setText(m_searchedText);

    m_list = new PdfSearchResultList(
        &m_rows, [this](int row, QWidget* parent) { return makeRow(row, parent); }, this);
    m_measurer = new HighlightedText(m_list->viewport());
    m_measurer->setBaseStyle(searchSnippetRootStyle());
    m_measurer->hide();

    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    m_progress->setRange(0, 1000);
    auto* strip = new QWidget(this);
    strip->setFixedHeight(4);
    auto* stripLayout = new QVBoxLayout(strip);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    stripLayout->addWidget(m_progress);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(strip);
    auto* fieldRow = new QHBoxLayout;
    fieldRow->setContentsMargins(8, 0, 8, 0);
    fieldRow->addWidget(m_field);
    layout->addLayout(fieldRow);
    layout->addSpacing(12);
    auto* listRow = new QHBoxLayout;
    listRow->setContentsMargins(8, 0, 8, 0);
    listRow->addWidget(m_list);
    layout->addLayout(listRow, 1);

    connect(m_searcher.get(), &PdfTextSearcherHandle::changed, this,
        &LoadedPdfSearchTab::searchResultUpdated);
    // Only text changes start a search; moving the cursor or selection does not.
    connect(
        m_field->lineEdit(), &QLineEdit::textChanged, this, &LoadedPdfSearchTab::searchTextUpdated);
    connect(m_list, &PdfSearchResultList::layoutPass, this, &LoadedPdfSearchTab::measurePass);
    searchResultUpdated();
    applyRefresh();
    if (m_focusRequest)
        connect(
            m_focusRequest, &FocusRequest::changed, this, &LoadedPdfSearchTab::handleFocusRequest);
    handleFocusRequest();
}

LoadedPdfSearchTab::~LoadedPdfSearchTab() = default;

bool LoadedPdfSearchTab::handleSearchFieldKeyEvent(QWidget* context, QKeyEvent* event)
{
    if (event->type() != QEvent::KeyPress || event->key() != Qt::Key_Escape)
        return false;
    DismissPdfNavigationPopoverAction(context).invoke();
    return true;
}

void LoadedPdfSearchTab::searchTextUpdated(const QString& text)
{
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
    const auto change = m_rows.follow(matches, m_itemLayout ? &measure : nullptr, &scroll);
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
    measurePass();
}

PdfSearchItemLayout LoadedPdfSearchTab::currentItemLayout() const
{
    PdfSearchItemLayout layout;
    layout.width = m_list->viewport()->width();
    layout.font = m_measurer->font();
    layout.headerFont = typeScaleFont(TypeScale::titleSmall, m_list->viewport()->font());
    layout.headerFont.setWeight(QFont::Bold);
    layout.highlightStyle
        = ApplicationConstants::searchHighlightStyle(appThemeOf(this).colorScheme);
    return layout;
}

void LoadedPdfSearchTab::measurePass()
{
    if (!m_list->isVisible())
        return;
    const PdfSearchItemLayout layout = currentItemLayout();
    if (!m_itemLayout || !m_itemLayout->measuresLike(layout)) {
        m_rows.forgetExtents();
        m_list->placeRows(true);
    }
    m_itemLayout = layout;
    QElapsedTimer clock;
    clock.start();
    const bool remaining = m_rows.measure([this](int row) { return measureItem(row); },
        [&clock] { return clock.nsecsElapsed() < kMeasureNanosecondsPerPass; });
    if (remaining)
        m_measureCall.schedule();
    m_list->placeRows();
}

double LoadedPdfSearchTab::measureItem(int row)
{
    const int entry = m_rows.entries()[row];
    const int width = m_itemLayout ? m_itemLayout->width : m_list->viewport()->width();
    if (entry < 0) {
        const QFontMetricsF metrics(m_itemLayout ? m_itemLayout->headerFont : font());
        return metrics.height() + kHeaderAbove + kHeaderBelow + PdfSearchResultList::rowGap;
    }
    const TextStyle highlight = m_itemLayout ? m_itemLayout->highlightStyle : TextStyle {};
    m_measurer->setSpans(
        searchSnippetSpans(searchResultSnippet((*m_rows.shownMatches())[entry]), highlight));
    return m_measurer->heightForWidth(width - kTileInset) + kTileInset
        + PdfSearchResultList::rowGap;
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
        header->setContentsMargins(0, kHeaderAbove, 0, kHeaderBelow);
        header->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        return header;
    }
    const PdfTextMatch result = (*m_rows.shownMatches())[entry];
    const TextStyle highlight = m_itemLayout ? m_itemLayout->highlightStyle : TextStyle {};
    QPointer<LoadedPdfSearchTab> self(this);
    auto* tile = new SearchResultTile(searchSnippetSpans(searchResultSnippet(result), highlight),
        shownCurrentIndex() == entry, searchSnippetRootStyle(), std::nullopt, parent);
    connect(tile, &SearchResultTile::tapped, this, [self, result] {
        if (self)
            detach(self->tapResult(result));
    });
    tile->setProperty("matchIndex", entry);
    return tile;
}

std::optional<int> LoadedPdfSearchTab::shownCurrentIndex() const
{
    return m_rows.shownCurrentIndex(m_searcher->matches(), m_searcher->currentIndex());
}

void LoadedPdfSearchTab::refresh()
{
    // Coalesced, and never inside a call of the field's own callbacks, which setOptions
    // replaces.
    m_refreshCall.schedule();
}

void LoadedPdfSearchTab::applyRefresh()
{
    const QList<PdfTextMatch>& matches = m_searcher->matches();
    const std::optional<int> current = m_searcher->currentIndex();
    const bool searching = m_searcher->isSearching();
    AppSearchFieldOptions options = m_field->options();
    QPointer<LoadedPdfSearchTab> self(this);
    options.onKeyEvent
        = [self](QKeyEvent* event) { return self && handleSearchFieldKeyEvent(self, event); };
    options.onNext = [self] {
        if (self)
            detach(self->goToNextMatch());
    };
    options.onPrevious = [self] {
        if (self)
            detach(self->goToPreviousMatch());
    };
    options.onStop = searching ? std::function<void()>([self] {
        if (self)
            self->m_searcher->stopTextSearch();
    })
                               : std::function<void()>();
    options.onClear = [self] {
        if (!self)
            return;
        self->m_searcher->resetTextSearch();
        self->m_field->lineEdit()->setFocus(Qt::OtherFocusReason);
    };
    options.currentIndex = current;
    options.resultCount
        = matches.isEmpty() ? std::nullopt : std::optional<int>(int(matches.size()));
    options.nextEnabled = current && *current + 1 < matches.size();
    options.previousEnabled = current && *current >= 1;
    m_field->setOptions(std::move(options));

    m_progress->setVisible(searching);
    if (const std::optional<double> fraction = m_searcher->searchProgress()) {
        m_progress->setRange(0, 1000);
        m_progress->setValue(int(*fraction * 1000));
    } else {
        m_progress->setRange(0, 0); // indeterminate
    }

    const std::optional<int> shown = shownCurrentIndex();
    for (QWidget* widget : m_list->rowWidgets()) {
        if (auto* tile = qobject_cast<SearchResultTile*>(widget))
            tile->setSelected(shown && tile->property("matchIndex").toInt() == *shown);
    }
}

QCoro::Task<> LoadedPdfSearchTab::goToNextMatch()
{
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
    const QList<PdfTextMatch>& matches = m_searcher->matches();
    for (qsizetype i = 0; i < matches.size(); ++i) {
        if (!PdfSearchResultRows::isSameMatch(matches[i], result))
            continue;
        QPointer<LoadedPdfSearchTab> self(this);
        const PdfTextSearcherRef searcher = m_searcher;
        auto going = searcher->goToMatchOfIndex(int(i));
        co_await std::move(going);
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
    if (row >= m_rows.measuredCount())
        return;
    const double top = m_rows.offsets()[row];
    const double bottom = top + m_rows.extents()[row] - PdfSearchResultList::rowGap;
    const double start = m_list->scrollOffset();
    const double end = start + m_list->viewportHeight();
    if (bottom > end)
        m_list->animateTo(bottom - m_list->viewportHeight());
    else if (top < start)
        m_list->animateTo(top);
}

void LoadedPdfSearchTab::handleFocusRequest()
{
    if (!m_focusRequest || !m_focusRequest->consume())
        return;
    QPointer<LoadedPdfSearchTab> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->isVisible())
            self->m_field->lineEdit()->setFocus(Qt::ShortcutFocusReason);
    });
}

} // namespace veloran
