/*
 * Stacks a progress strip, a search field and a result area, and brings them in line with one
 * Matches value at a time. The panel runs no search of its own: state comes in through
 * showMatches, and the result list gets its rows made, selected and measured here. The constructor
 * builds the strip and the field; setResultArea has to follow before measureTile is called,
 * because it creates the hidden text widget that does the measuring.
 */
#include "app/popovers/widgets/popover_search_panel.h"

#include "app/popovers/widgets/anchored_popover.h"
#include "app/shortcuts/focus_request.h"
#include "app/theme/highlighted_spans.h"
#include "app/widgets/app_search_field.h"
#include "app/widgets/highlighted_text.h"
#include "app/widgets/measured_row_list.h"
#include "app/widgets/search_result_tile.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

namespace veloran {

namespace {

// The dynamic property that ties a tile to its match: makeTile writes the index and selectTiles
// compares it with the current one.
const char* const matchIndexProperty = "matchIndex";

} // namespace

PopoverSearchPanel::PopoverSearchPanel(
    const QString& hintText, FocusRequest* focusRequest, QWidget* parent)
    : QWidget(parent)
    , m_focusRequest(focusRequest)
    , m_progress(new QProgressBar(this))
{
    AppSearchFieldOptions options;
    options.hintText = hintText;
    options.autofocus = true;
    options.previousButton = true;
    options.nextButton = true;
    m_field = new AppSearchField(std::move(options), this);

    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    m_progress->setRange(0, 0);
    // The strip keeps its 4 pixels while the bar inside it is hidden, so the field does not move
    // when a search begins or ends.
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

    connect(m_field, &AppSearchField::keyPressed, this, [this](QKeyEvent* event) {
        if (event->key() != Qt::Key_Escape)
            return;
        event->accept();
        DismissPdfNavigationPopoverAction(this).invoke();
    });
    connect(m_field, &AppSearchField::cleared, this,
        [this] { m_field->lineEdit()->setFocus(Qt::OtherFocusReason); });
    if (m_focusRequest)
        connect(
            m_focusRequest, &FocusRequest::changed, this, &PopoverSearchPanel::handleFocusRequest);
    // A request made before this panel was connected sent its signal too early to be heard, so it
    // is looked for once here.
    handleFocusRequest();
}

PopoverSearchPanel::~PopoverSearchPanel() = default;

void PopoverSearchPanel::setResultArea(
    QWidget* area, MeasuredRowList* list, std::optional<int> maxLines)
{
    auto* resultRow = new QHBoxLayout;
    resultRow->setContentsMargins(8, 0, 8, 0);
    resultRow->addWidget(area);
    // The cast holds because the constructor installed a QVBoxLayout. The stretch of 1 gives the
    // area the height that the strip and the field leave over.
    static_cast<QVBoxLayout*>(layout())->addLayout(resultRow, 1);
    m_list = list;
    m_maxLines = maxLines;
    // Never shown: it is set up with the same style and line limit as a tile's text, so that a
    // row's height can be asked before its tile exists.
    m_measurer = new HighlightedText(list->viewport());
    m_measurer->setBaseStyle(searchSnippetRootStyle());
    m_measurer->setMaxLines(maxLines);
    m_measurer->hide();
    // Over the list's viewport, which it leaves to the list's clicks and wheel.
    m_noMatches = new QLabel(QStringLiteral("No matches"), list->viewport());
    m_noMatches->setObjectName(QStringLiteral("noMatches"));
    m_noMatches->setTextFormat(Qt::PlainText);
    m_noMatches->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_noMatches->setContentsMargins(0, 24, 0, 0);
    m_noMatches->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_noMatches->hide();
    // The label belongs to no layout, so it has to follow the viewport's size through eventFilter.
    list->viewport()->installEventFilter(this);
}

// isVisibleTo leaves out whether the panel itself is on screen, so the answer is the same in a
// popover that is not shown yet.
QString PopoverSearchPanel::noMatchesText() const
{
    return m_noMatches && m_noMatches->isVisibleTo(this) ? m_noMatches->text() : QString();
}

// The resize is only observed; passing it on lets the viewport handle it as usual.
bool PopoverSearchPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (m_noMatches && m_list && watched == m_list->viewport() && event->type() == QEvent::Resize)
        m_noMatches->setGeometry(m_list->viewport()->rect());
    return QWidget::eventFilter(watched, event);
}

QFont PopoverSearchPanel::measuringFont() const
{
    return m_measurer ? m_measurer->font() : font();
}

void PopoverSearchPanel::showMatches(const Matches& matches)
{
    // Starting from the field's present options keeps the hint and the buttons chosen in the
    // constructor.
    AppSearchFieldOptions options = m_field->options();
    options.enabled = matches.enabled;
    options.stopButton = matches.searching && matches.stoppable;
    options.currentIndex = matches.current;
    options.resultCount = matches.resultCount;
    // With 5 matches and the last one current, 4 + 1 < 5 is false, so Next is off and Previous is
    // on. Without a current match both are off.
    options.nextEnabled = matches.current && *matches.current + 1 < matches.total;
    options.previousEnabled = matches.current && *matches.current > 0;
    m_field->setOptions(std::move(options));

    m_progress->setVisible(matches.searching);
    if (m_noMatches) {
        // The viewport may have got its size before the event filter was installed, so the label
        // is placed here as well.
        m_noMatches->setGeometry(m_list->viewport()->rect());
        m_noMatches->setVisible(matches.noMatches);
    }
    if (matches.progress) {
        // A progress of 0.25 shows as 250 of 1000.
        m_progress->setRange(0, 1000);
        m_progress->setValue(int(*matches.progress * 1000));
    } else {
        m_progress->setRange(0, 0); // indeterminate
    }
}

SearchResultTile* PopoverSearchPanel::makeTile(
    const QList<TextSpan>& spans, int index, bool selected, QWidget* parent) const
{
    auto* tile
        = new SearchResultTile(spans, selected, searchSnippetRootStyle(), m_maxLines, parent);
    tile->setProperty(matchIndexProperty, index);
    return tile;
}

// Without a current match each tile is deselected; row widgets of another type are passed over.
void PopoverSearchPanel::selectTiles(std::optional<int> current) const
{
    if (!m_list)
        return;
    for (QWidget* widget : m_list->rowWidgets()) {
        if (auto* tile = qobject_cast<SearchResultTile*>(widget))
            tile->setSelected(current && tile->property(matchIndexProperty).toInt() == *current);
    }
}

// For a width of 300 the text is measured at 294, then the inset of 6 and the gap between rows are
// added to its height. Each call replaces the shared measurer's spans.
double PopoverSearchPanel::measureTile(const QList<TextSpan>& spans, int width) const
{
    m_measurer->setSpans(spans);
    return m_measurer->heightForWidth(width - tileInset) + tileInset + MeasuredRowList::rowGap;
}

// The clock starts with this call, not with the first question. Copies of the returned function
// share it, so they all run out together after 4 ms.
std::function<bool()> PopoverSearchPanel::measuringBudget()
{
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    return [clock] { return clock->nsecsElapsed() < measureNanosecondsPerPass; };
}

// The constructor calls this before the panel can be on screen, so the focus is set from the event
// loop, and only if the panel is visible by then.
void PopoverSearchPanel::handleFocusRequest()
{
    if (!m_focusRequest || !m_focusRequest->consume())
        return;
    QPointer<PopoverSearchPanel> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->isVisible())
            self->m_field->lineEdit()->setFocus(Qt::ShortcutFocusReason);
    });
}

} // namespace veloran
