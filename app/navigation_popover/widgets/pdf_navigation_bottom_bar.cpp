/*
 * Builds the bar and keeps it in step with the viewer. Signals of the controller and the holder
 * meet in handleControllerChanged(), which rewrites the page field and lets refresh() derive the
 * enabled buttons and the key map from one paging state. Buttons, keys and the field start page
 * moves through runSerializedNavigation(), while zoom steps are called directly. The coroutines
 * hold QPointers and test them again after waiting, because the bar or the viewer may be destroyed
 * during a move.
 */
#include "app/navigation_popover/widgets/pdf_navigation_bottom_bar.h"

#include "app/popovers/widgets/navigation_popover_action_button.h"
#include "app/popovers/widgets/navigation_popover_bottom_bar.h"
#include "app/reader/widgets/pdf_distribution_selector.h"
#include "app/reader/widgets/pdf_zoom_popover.h"
#include "app/reader/zoom_preserving_pdf_navigation.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/auto_dismiss_tooltip.h"
#include "app/widgets/typing_panel_field.h"
#include "engine/async.h"
#include "pdfview/pdf_viewer_controller.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QValidator>

namespace veloran {

namespace {

// Keeps the digits of what is typed or pasted and drops every other character.
class DigitsOnlyValidator : public QValidator
{
public:
    using QValidator::QValidator;

    // Edits the input in place and always accepts it, so a paste with stray characters is reduced
    // to its digits instead of being refused as a whole. An empty text is accepted too, so Return
    // still reaches handlePageFieldSubmitted().
    State validate(QString& input, int& pos) const override
    {
        const QString digits = pdfPageFieldDigits(input);
        if (digits != input) {
            // The caret is placed after the digits that stood before it, which must be counted
            // before the input is overwritten: "1a2" with the caret at 2 becomes "12" with the
            // caret at 1.
            pos = int(pdfPageFieldDigits(input.left(pos)).size());
            input = digits;
        }
        return Acceptable;
    }
};

// The step is taken by value so that it lives in the coroutine frame until the move ends. It must
// not be empty; serialized() checks that before calling.
QCoro::Task<> stepThenSync(
    PdfNavigationPopoverConfig::Step step, QPointer<PdfNavigationBottomBar> bar)
{
    auto moving = step();
    co_await std::move(moving);
    if (bar)
        bar->syncPageFieldFromController();
}

QCoro::Task<> goToTypedPage(QPointer<PdfViewerController> controller,
    QPointer<PdfViewerControllerHolding> holder, QPointer<PdfNavigationBottomBar> bar, int page)
{
    if (!controller)
        co_return;
    auto moving = settlePageAfter(
        holder, ZoomPreservingPdfNavigation::goToPageKeepingZoom(*controller, page));
    co_await std::move(moving);
    // The wait may have outlived the bar. If it has not, the field gives up focus and is written
    // directly, since syncPageFieldFromController() would skip a focused field. The typed number
    // is the fallback when the controller is gone or reports no page.
    if (bar) {
        bar->pageField()->clearFocus();
        const std::optional<int> current
            = controller ? controller->currentPageNumber() : std::nullopt;
        bar->setPageFieldText(QString::number(current.value_or(page)));
    }
}

// The popover gets a raw pointer to the notifier, so the shared pointer held in this frame keeps
// the notifier alive until the wait is over, even if the bar is destroyed first.
QCoro::Task<> showZoomPopoverFor(QPointer<QWidget> anchor, QPointer<PdfViewerController> controller,
    std::shared_ptr<ValueNotifier<PdfPageDistribution>> distribution)
{
    if (!anchor || !controller)
        co_return;
    auto shown = showPdfZoomPopover(anchor, controller, distribution.get());
    co_await std::move(shown);
}

} // namespace

PdfNavigationBottomBar::PdfNavigationBottomBar(PdfNavigationPopoverConfig config, QWidget* parent)
    : QWidget(parent)
    , m_config(std::move(config))
    , m_distribution(
          std::make_shared<ValueNotifier<PdfPageDistribution>>(m_config.initialPageDistribution))
{
    setObjectName(QStringLiteral("pdfNavigationBottomBar"));
    m_selector = new PdfDistributionSelector;
    connect(m_selector, &PdfDistributionSelector::distributionChosen, this,
        &PdfNavigationBottomBar::handleDistributionChanged);
    m_selector->setSelected(m_distribution->value());

    NavigationBarButtons buttons;
    buttons.lead = m_selector;
    // Only the page moves are wrapped by serialized(); the two zoom steps are handed over as they
    // are and can run during a page move.
    buttons.buttons = {{
        {AppAction::zoomIn, m_config.onZoomIn},
        {AppAction::zoomOut, m_config.onZoomOut},
        {AppAction::firstPage, serialized(m_config.onFirstPage)},
        {AppAction::previousPage, serialized(m_config.onPreviousPage)},
        {AppAction::nextPage, serialized(m_config.onNextPage)},
        {AppAction::lastPage, serialized(m_config.onLastPage)},
    }};
    buttons.openZoomPopover = [this](QWidget* anchor) { openZoomPopover(anchor); };
    buttons.afterPreviousPage = buildPageField();
    // actions() reads only the config and the paging state, so it can be called before m_bar
    // exists. refresh() cannot: it needs both m_bar and m_pageField.
    m_bar = new NavigationPopoverBottomBar(std::move(buttons), actions(), this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_bar);

    if (PdfViewerController* controller = m_config.controller) {
        connect(controller, &PdfViewerController::changed, this,
            &PdfNavigationBottomBar::handleControllerChanged);
    }
    if (PdfViewerControllerHolding* holder = m_config.holder) {
        connect(holder, &PdfViewerControllerHolding::pageSettled, this,
            &PdfNavigationBottomBar::handleControllerChanged);
        connect(holder, &PdfViewerControllerHolding::navigationInFlightChanged, this,
            &PdfNavigationBottomBar::handleControllerChanged);
    }
    syncPageFieldFromController();
    // m_shown is still empty here and equals no state, so this first call always sets the buttons
    // and the field.
    refresh();
}

PdfNavigationBottomBar::~PdfNavigationBottomBar() = default;

// Sets m_pageField, which applyTheme() and refresh() use without a null check, so this has to run
// during construction.
QWidget* PdfNavigationBottomBar::buildPageField()
{
    m_pageField = new QLineEdit;
    m_pageField->setObjectName(QStringLiteral("pdfPageField"));
    m_pageField->setText(QStringLiteral("1"));
    m_pageField->setPlaceholderText(QStringLiteral("1"));
    m_pageField->setAlignment(Qt::AlignCenter);
    // QLineEdit does not take ownership of a validator, hence the field as its parent.
    m_pageField->setValidator(new DigitsOnlyValidator(m_pageField));
    m_pageField->setInputMethodHints(Qt::ImhDigitsOnly);
    m_pageField->setFixedWidth(pageFieldWidth);
    connect(m_pageField, &QLineEdit::returnPressed, this,
        [this] { handlePageFieldSubmitted(m_pageField->text()); });
    auto* field = new TypingPanelField(m_pageField);
    field->setFixedWidth(pageFieldWidth);
    new AutoDismissTooltip(field, QStringLiteral("Current Page"));
    return field;
}

NavigationPopoverActionButton* PdfNavigationBottomBar::button(AppAction action) const
{
    return m_bar->button(action);
}

// A controller that is missing or not ready is not asked for its page or count; the state is then
// built from no page and a count of 0. Without a holder no move counts as being in flight.
PdfPagingState PdfNavigationBottomBar::pagingState() const
{
    const PdfViewerController* controller = m_config.controller;
    const bool ready = controller && controller->isReady();
    return pdfPagingState(ready, ready ? controller->currentPageNumber() : std::nullopt,
        ready ? controller->pageCount() : 0,
        m_config.holder && m_config.holder->navigationInFlight());
}

// The holder and the step are tested when the returned function is called, not when it is made. If
// either is missing the caller still gets a finished task, so it can await or detach the result in
// both cases.
std::function<QCoro::Task<>()> PdfNavigationBottomBar::serialized(
    PdfNavigationPopoverConfig::Step step)
{
    return [holder = QPointer<PdfViewerControllerHolding>(m_config.holder),
               bar = QPointer<PdfNavigationBottomBar>(this), step]() -> QCoro::Task<> {
        if (!holder || !step)
            return readyTask();
        // The bar is passed on as a QPointer, so a move that has begun runs to its end without the
        // bar and only the final sync is skipped.
        return holder->runSerializedNavigation([step, bar] { return stepThenSync(step, bar); });
    };
}

// An action that cannot be done now is left out of the map instead of being added with a check
// inside. The map is therefore a snapshot, and refresh() has to install a new one when the state
// changes. The distribution actions are present in every state.
AppActionCallbacks PdfNavigationBottomBar::actions()
{
    AppActionCallbacks map;
    for (const auto& [distribution, choice] : pdfDistributionChoices()) {
        map[choice.action] = [this, distribution] { handleDistributionChanged(distribution); };
    }
    const PdfPagingState state = pagingState();
    if (state.ready) {
        // Calling an empty std::function throws, so a missing zoom step gets no entry. The page
        // steps need no such test because serialized() turns an empty one into a finished task.
        if (m_config.onZoomIn)
            map[AppAction::zoomIn] = [step = m_config.onZoomIn] { detach(step()); };
        if (m_config.onZoomOut)
            map[AppAction::zoomOut] = [step = m_config.onZoomOut] { detach(step()); };
    }
    const auto run = [this](PdfNavigationPopoverConfig::Step step) {
        return [go = serialized(std::move(step))] { detach(go()); };
    };
    if (state.canGoBackward && !state.inFlight) {
        map[AppAction::firstPage] = run(m_config.onFirstPage);
        map[AppAction::previousPage] = run(m_config.onPreviousPage);
    }
    if (state.canGoForward && !state.inFlight) {
        map[AppAction::nextPage] = run(m_config.onNextPage);
        map[AppAction::lastPage] = run(m_config.onLastPage);
    }
    return map;
}

void PdfNavigationBottomBar::handleDistributionChanged(PdfPageDistribution distribution)
{
    // The notifier is updated before the signal is emitted, so a receiver that reads
    // distribution() already sees the new value.
    m_distribution->setValue(distribution);
    m_selector->setSelected(distribution);
    emit pageDistributionChosen(distribution);
}

void PdfNavigationBottomBar::handlePageFieldSubmitted(const QString& text)
{
    const PdfPagingState state = pagingState();
    const std::optional<int> target
        = state.ready ? pdfPageFieldTarget(text, state.pageCount.value_or(0)) : std::nullopt;
    // Without a usable target the typed text is replaced by the current page, or by "1" when there
    // is none, and no move starts.
    if (!target || !m_config.holder) {
        setPageFieldText(QString::number(state.currentPage.value_or(1)));
        return;
    }
    // The target is fixed here from the page count at submission. The lambda holds only QPointers
    // and the number, so it stays valid if the bar goes away before the move is over.
    detach(m_config.holder->runSerializedNavigation(
        [controller = QPointer<PdfViewerController>(m_config.controller),
            holder = QPointer<PdfViewerControllerHolding>(m_config.holder),
            bar = QPointer<PdfNavigationBottomBar>(this),
            page = *target] { return goToTypedPage(controller, holder, bar, page); }));
}

void PdfNavigationBottomBar::handleControllerChanged()
{
    syncPageFieldFromController();
    refresh();
}

void PdfNavigationBottomBar::syncPageFieldFromController()
{
    // The user may be typing.
    if (!m_pageField || m_pageField->hasFocus())
        return;
    setPageFieldText(QString::number(pagingState().currentPage.value_or(1)));
}

void PdfNavigationBottomBar::setPageFieldText(const QString& text)
{
    if (m_pageField && m_pageField->text() != text)
        m_pageField->setText(text);
}

void PdfNavigationBottomBar::showEvent(QShowEvent* event)
{
    // The bar is built before it is placed under its theme.
    applyTheme();
    QWidget::showEvent(event);
}

void PdfNavigationBottomBar::applyTheme()
{
    // The colours are written with their alpha channel, which the 0.38 opacity of the disabled
    // state depends on. That colour, %4, serves both the text and the border.
    const AppColorScheme& colors = appThemeOf(this).colorScheme;
    m_pageField->setStyleSheet(
        QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 4px; padding: 6px 2px;"
                       " background: transparent; color: %2; }"
                       "QLineEdit:focus { border: 2px solid %3; }"
                       "QLineEdit:disabled { color: %4; border-color: %4; }")
            .arg(colors.outline.name(QColor::HexArgb), colors.onSurface.name(QColor::HexArgb),
                colors.primary.name(QColor::HexArgb),
                withOpacity(colors.onSurface, 0.38).name(QColor::HexArgb)));
}

void PdfNavigationBottomBar::refresh()
{
    // The signals can arrive often, so nothing is touched while the state equals the one last
    // applied.
    const PdfPagingState state = pagingState();
    if (m_shown == state)
        return;
    // Stored before the setters run, so a nested call with the same state returns at once.
    m_shown = state;
    m_bar->setButtonEnabled(NavigationBarButton::zoomIn, state.ready);
    m_bar->setButtonEnabled(NavigationBarButton::zoomOut, state.ready);
    m_bar->setButtonEnabled(NavigationBarButton::firstPage, state.canGoBackward);
    m_bar->setButtonEnabled(NavigationBarButton::previousPage, state.canGoBackward);
    m_bar->setButtonEnabled(NavigationBarButton::nextPage, state.canGoForward);
    m_bar->setButtonEnabled(NavigationBarButton::lastPage, state.canGoForward);
    m_pageField->setEnabled(!state.inFlight);
    // The key map must follow the state as the buttons do, or keys would keep answering for moves
    // that are no longer possible.
    m_bar->handlers()->setActions(actions());
}

void PdfNavigationBottomBar::openZoomPopover(QWidget* anchor)
{
    detach(showZoomPopoverFor(anchor, m_config.controller, m_distribution));
}

} // namespace veloran
