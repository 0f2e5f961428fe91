/*
 * Shows a searcher's matches as a scrolling list of page headers and result tiles, and sends typed
 * text, stepping and taps back to the searcher. A change in the searcher runs searchResultUpdated,
 * which merges the matches into rows_, measures row heights in short passes and queues a refresh
 * of the field, progress bar and selection. Measuring, placing and scrolling share the heights
 * kept in rows_, so a row must be measured before it can be scrolled to. Deferred and awaited work
 * can outlast the tab, so it is tied to the tab's lifetime by a QPointer or a context object.
 */
#include "app/controls/pdf_navigation/loaded_pdf_search_tab.h"

#include "app/constants/application_constants.h"
#include "app/controllers/pdf_search_pattern.h"
#include "app/controllers/pdf_text_searcher_handle.h"
#include "app/controls/app_search_field.h"
#include "app/controls/highlighted_text.h"
#include "app/controls/pdf_navigation/pdf_search_result_list.h"
#include "app/controls/search_result_tile.h"
#include "app/navigation/navigator.h"
#include "app/shortcuts/focus_request.h"
#include "app/theme/app_theme.h"
#include "app/theme/highlighted_spans.h"
#include "app/theme/typography.h"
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

// The match offsets are made relative to the context text: a match from 120 to 125 whose context
// starts at 100 is marked from 20 to 25 in the snippet.
SearchSnippet searchResultSnippet(const PdfTextMatch& result)
{
    return searchSnippet(result.context, pdfDisplayText, result.start - result.contextStart,
        result.end - result.contextStart);
}

LoadedPdfSearchTab::LoadedPdfSearchTab(
    PdfTextSearcherRef searcher, FocusRequest* focusRequest, QWidget* parent)
    : QWidget(parent)
    , searcher_(std::move(searcher))
    , focusRequest_(focusRequest)
    , progress_(new QProgressBar(this))
    , list_(nullptr)
    , measurer_(nullptr)
{
    // The searcher may already hold a search when the tab is made. Only a plain text pattern can
    // be put back into the field; another kind, or none, leaves it empty.
    const std::optional<PdfSearcherPattern> pattern = searcher_->pattern();
    searchedText_ = pattern && std::holds_alternative<QString>(*pattern)
        ? std::get<QString>(*pattern)
        : QString();

    AppSearchFieldOptions options;
    options.hintText = QStringLiteral("Search PDF");
    options.autofocus = true;
    field_ = new AppSearchField(std::move(options), this);
    field_->setObjectName(QStringLiteral("pdf-search-field"));
    // Set before textChanged is connected below, so restoring the text does not start the search
    // again.
    field_->setText(searchedText_);

    list_ = new PdfSearchResultList(
        &rows_, [this](int row, QWidget* parent) { return makeRow(row, parent); }, this);
    // Never shown: it takes the spans of one match after another to work out how tall their tiles
    // will be.
    measurer_ = new HighlightedText(list_->viewport());
    measurer_->setBaseStyle(searchSnippetRootStyle());
    measurer_->hide();

    progress_->setTextVisible(false);
    progress_->setFixedHeight(4);
    progress_->setRange(0, 1000);
    // The strip keeps its 4 pixels when the progress bar inside is hidden, so the field does not
    // jump as a search starts or ends.
    auto* strip = new QWidget(this);
    strip->setFixedHeight(4);
    auto* stripLayout = new QVBoxLayout(strip);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    stripLayout->addWidget(progress_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(strip);
    auto* fieldRow = new QHBoxLayout;
    fieldRow->setContentsMargins(8, 0, 8, 0);
    fieldRow->addWidget(field_);
    layout->addLayout(fieldRow);
    layout->addSpacing(12);
    auto* listRow = new QHBoxLayout;
    listRow->setContentsMargins(8, 0, 8, 0);
    listRow->addWidget(list_);
    layout->addLayout(listRow, 1);

    connect(searcher_.get(), &PdfTextSearcherHandle::changed, this,
        &LoadedPdfSearchTab::searchResultUpdated);
    // Only text changes start a search; moving the cursor or selection does not.
    connect(
        field_->lineEdit(), &QLineEdit::textChanged, this, &LoadedPdfSearchTab::searchTextUpdated);
    connect(list_, &PdfSearchResultList::layoutPass, this, &LoadedPdfSearchTab::measurePass);
    // This call only queues a refresh, so applyRefresh also runs directly to give the field its
    // callbacks and state before the constructor ends.
    searchResultUpdated();
    applyRefresh();
    if (focusRequest_)
        connect(
            focusRequest_, &FocusRequest::changed, this, &LoadedPdfSearchTab::handleFocusRequest);
    // A request may already be waiting from before the connection was made.
    handleFocusRequest();
}

LoadedPdfSearchTab::~LoadedPdfSearchTab() = default;

// Escape counts as handled even when no navigator is found around the context widget.
bool LoadedPdfSearchTab::handleSearchFieldKeyEvent(QWidget* context, QKeyEvent* event)
{
    if (event->type() != QEvent::KeyPress || event->key() != Qt::Key_Escape)
        return false;
    if (Navigator* navigator = Navigator::maybeOf(context))
        navigator->maybePop();
    return true;
}

void LoadedPdfSearchTab::searchTextUpdated(const QString& text)
{
    if (text == searchedText_)
        return;
    searchedText_ = text;
    searcher_->startTextSearch(text);
    refresh();
}

// follow receives the scroll offset by pointer, and the offset it leaves there is used only when
// rows were inserted. The rows are placed before the jump, so that the offset applies to the new
// arrangement.
void LoadedPdfSearchTab::searchResultUpdated()
{
    const QList<PdfTextMatch>& matches = searcher_->matches();
    double scroll = list_->scrollOffset();
    const PdfSearchResultRows::Measure measure = [this](int row) { return measureItem(row); };
    // Before the first measuring pass there is no layout to measure with, so follow gets no
    // measure function.
    const auto change = rows_.follow(matches, itemLayout_ ? &measure : nullptr, &scroll);
    if (change != PdfSearchResultRows::Change::extended) {
        list_->placeRows(true);
        if (change == PdfSearchResultRows::Change::inserted)
            list_->jumpTo(scroll);
    }
    measurePass();
    refresh();
}

// measurePass does nothing while the list is hidden, so passes skipped until now are made up for
// here.
void LoadedPdfSearchTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    measurePass();
}

PdfSearchItemLayout LoadedPdfSearchTab::currentItemLayout() const
{
    PdfSearchItemLayout layout;
    layout.width = list_->viewport()->width();
    layout.font = measurer_->font();
    layout.headerFont = typeScaleFont(TypeScale::titleSmall, list_->viewport()->font());
    layout.headerFont.setWeight(QFont::Bold);
    layout.highlightStyle
        = ApplicationConstants::searchHighlightStyle(appThemeOf(this).colorScheme);
    return layout;
}

void LoadedPdfSearchTab::measurePass()
{
    if (!list_->isVisible())
        return;
    const PdfSearchItemLayout layout = currentItemLayout();
    // On the first pass, or after a change of width or font, the stored heights no longer hold and
    // measuring starts over.
    if (!itemLayout_ || !itemLayout_->measuresLike(layout)) {
        rows_.forgetExtents();
        list_->placeRows(true);
    }
    // Stored even when the heights are kept, because the highlight colours may have changed and
    // makeRow takes them from here. It must be set before measuring, since measureItem reads it
    // too.
    itemLayout_ = layout;
    QElapsedTimer clock;
    clock.start();
    const bool remaining = rows_.measure([this](int row) { return measureItem(row); },
        [&clock] { return clock.nsecsElapsed() < kMeasureNanosecondsPerPass; });
    // The zero timer returns to the event loop between passes, so a long list does not block
    // input. The flag keeps a single timer pending although several callers can start a pass
    // meanwhile, and it is cleared before the next pass so that pass can schedule another.
    if (remaining && !measuringScheduled_) {
        measuringScheduled_ = true;
        QTimer::singleShot(0, this, [this] {
            measuringScheduled_ = false;
            measurePass();
        });
    }
    list_->placeRows();
}

// Returns the height makeRow's widget will need plus the gap after it, so the two must stay in
// step on fonts, margins and width. A header whose font is 17 high takes 17 + 8 + 4 = 29 and the
// gap.
double LoadedPdfSearchTab::measureItem(int row)
{
    // A negative entry is a page header holding the negated page number, so -3 is "Page 3"; from 0
    // up it is an index into the shown matches.
    const int entry = rows_.entries()[row];
    const int width = itemLayout_ ? itemLayout_->width : list_->viewport()->width();
    if (entry < 0) {
        const QFontMetricsF metrics(itemLayout_ ? itemLayout_->headerFont : font());
        return metrics.height() + kHeaderAbove + kHeaderBelow + PdfSearchResultList::rowGap;
    }
    const TextStyle highlight = itemLayout_ ? itemLayout_->highlightStyle : TextStyle {};
    measurer_->setSpans(
        searchSnippetSpans(searchResultSnippet((*rows_.shownMatches())[entry]), highlight));
    // The text wraps inside the tile's inset: a width of 300 leaves 294 for it, and the same 6 is
    // added back to the height.
    return measurer_->heightForWidth(width - kTileInset) + kTileInset + PdfSearchResultList::rowGap;
}

QWidget* LoadedPdfSearchTab::makeRow(int row, QWidget* parent)
{
    const int entry = rows_.entries()[row];
    if (entry < 0) {
        auto* header = new QLabel(parent);
        header->setObjectName(QStringLiteral("pdfSearchPageHeader"));
        header->setTextFormat(Qt::PlainText);
        header->setText(QStringLiteral("Page %1").arg(-entry));
        header->setFont(itemLayout_ ? itemLayout_->headerFont : font());
        header->setContentsMargins(0, kHeaderAbove, 0, kHeaderBelow);
        header->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        return header;
    }
    // Copied, because the shown matches may have changed by the time the tile is pressed;
    // tapResult then looks the match up again.
    const PdfTextMatch result = (*rows_.shownMatches())[entry];
    const TextStyle highlight = itemLayout_ ? itemLayout_->highlightStyle : TextStyle {};
    QPointer<LoadedPdfSearchTab> self(this);
    auto* tile = new SearchResultTile(
        searchSnippetSpans(searchResultSnippet(result), highlight),
        [self, result] {
            if (self)
                detach(self->tapResult(result));
        },
        shownCurrentIndex() == entry, searchSnippetRootStyle(), std::nullopt, parent);
    // applyRefresh reads this index to move the selection without making the tiles anew.
    tile->setProperty("matchIndex", entry);
    return tile;
}

// The searcher's index counts in its own matches, while tiles and itemOfMatch count in the shown
// ones, so it is translated here before use.
std::optional<int> LoadedPdfSearchTab::shownCurrentIndex() const
{
    return rows_.shownCurrentIndex(searcher_->matches(), searcher_->currentIndex());
}

void LoadedPdfSearchTab::refresh()
{
    // Coalesced, and never inside a call of the field's own callbacks, which setOptions
    // replaces.
    if (refreshQueued_)
        return;
    refreshQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared first, so a refresh asked for during applyRefresh is queued and not lost.
            refreshQueued_ = false;
            applyRefresh();
        },
        Qt::QueuedConnection);
}

void LoadedPdfSearchTab::applyRefresh()
{
    const QList<PdfTextMatch>& matches = searcher_->matches();
    const std::optional<int> current = searcher_->currentIndex();
    const bool searching = searcher_->isSearching();
    // Starting from the field's present options keeps the hint and autofocus set in the
    // constructor.
    AppSearchFieldOptions options = field_->options();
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
            self->searcher_->stopTextSearch();
    })
                               : std::function<void()>();
    options.onClear = [self] {
        if (!self)
            return;
        self->searcher_->resetTextSearch();
        self->field_->lineEdit()->setFocus(Qt::OtherFocusReason);
    };
    options.currentIndex = current;
    options.resultCount
        = matches.isEmpty() ? std::nullopt : std::optional<int>(int(matches.size()));
    // Of 5 matches, index 3 still has a next one (4 < 5) and index 4 does not; index 0 has no
    // previous one. Without a current match both are off.
    options.nextEnabled = current && *current + 1 < matches.size();
    options.previousEnabled = current && *current >= 1;
    field_->setOptions(std::move(options));

    progress_->setVisible(searching);
    if (const std::optional<double> fraction = searcher_->searchProgress()) {
        // The range is set again because the other branch may have left it at 0 to 0. A fraction
        // of 0.25 then shows as 250.
        progress_->setRange(0, 1000);
        progress_->setValue(int(*fraction * 1000));
    } else {
        progress_->setRange(0, 0); // indeterminate
    }

    // Headers are not SearchResultTile and are skipped. Without a shown current match each tile is
    // deselected.
    const std::optional<int> shown = shownCurrentIndex();
    for (QWidget* widget : list_->rowWidgets()) {
        if (auto* tile = qobject_cast<SearchResultTile*>(widget))
            tile->setSelected(shown && tile->property("matchIndex").toInt() == *shown);
    }
}

QCoro::Task<> LoadedPdfSearchTab::goToNextMatch()
{
    // The tab may be destroyed during the wait, so no member is touched after it unless this
    // pointer is still set.
    QPointer<LoadedPdfSearchTab> self(this);
    auto going = searcher_->goToNextMatch();
    co_await std::move(going);
    if (self)
        conditionScrollPosition();
}

QCoro::Task<> LoadedPdfSearchTab::goToPreviousMatch()
{
    QPointer<LoadedPdfSearchTab> self(this);
    auto going = searcher_->goToPrevMatch();
    co_await std::move(going);
    if (self)
        conditionScrollPosition();
}

// Finds the tapped match among the searcher's present matches, as its index may have moved since
// the tile was made. If it is gone, the tap does nothing.
QCoro::Task<> LoadedPdfSearchTab::tapResult(PdfTextMatch result)
{
    const QList<PdfTextMatch>& matches = searcher_->matches();
    for (qsizetype i = 0; i < matches.size(); ++i) {
        if (!PdfSearchResultRows::isSameMatch(matches[i], result))
            continue;
        QPointer<LoadedPdfSearchTab> self(this);
        // A copy held by the coroutine, so this reference does not go away with the tab during the
        // wait.
        const PdfTextSearcherRef searcher = searcher_;
        auto going = searcher->goToMatchOfIndex(int(i));
        co_await std::move(going);
        if (self)
            refresh();
        co_return;
    }
}

// Brings the current match into view after a step. Its row has a known offset only once measured;
// otherwise the rows up to it are measured now, without the time limit of a normal pass, and the
// scroll waits for the next turn of the event loop. With no layout yet, only the refresh happens.
void LoadedPdfSearchTab::conditionScrollPosition()
{
    const std::optional<int> shown = shownCurrentIndex();
    if (shown && *shown < rows_.itemOfMatch().size()) {
        const int row = rows_.itemOfMatch()[*shown];
        if (row < rows_.measuredCount()) {
            scrollToItem(row);
        } else if (itemLayout_) {
            rows_.measureUpTo(row, [this](int r) { return measureItem(r); });
            list_->placeRows();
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
    // Checked again because the delayed call may come after the heights were dropped.
    if (row >= rows_.measuredCount())
        return;
    const double top = rows_.offsets()[row];
    // The extent includes the gap after the row, which need not be in view.
    const double bottom = top + rows_.extents()[row] - PdfSearchResultList::rowGap;
    const double start = list_->scrollOffset();
    const double end = start + list_->viewportHeight();
    // Scrolls just as far as needed. With 400 visible from offset 100, a row from 480 to 530 moves
    // the list to 130, one from 60 to 110 moves it to 60, and one from 200 to 250 leaves it alone.
    if (bottom > end)
        list_->animateTo(bottom - list_->viewportHeight());
    else if (top < start)
        list_->animateTo(top);
}

void LoadedPdfSearchTab::handleFocusRequest()
{
    // consume takes the request, so it is served once. The focus is set a turn later, and only if
    // the tab is visible by then.
    if (!focusRequest_ || !focusRequest_->consume())
        return;
    QPointer<LoadedPdfSearchTab> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->isVisible())
            self->field_->lineEdit()->setFocus(Qt::ShortcutFocusReason);
    });
}

} // namespace veloran
