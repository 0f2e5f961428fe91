/*
 * Shows and edits a zoom level through a percent field, a slider and a row of fit buttons, all
 * working on one ZoomTarget. Input ends in setZoom() or in a fit's apply(); the target's changed
 * signal then leads through handleZoomChanged() back to the widgets. shownState_ remembers what
 * was last drawn, to skip needless rebuilds, and shownFieldText_ what the field was last given, to
 * tell typed text from displayed text. The functions at the end put the body in a panel with the
 * opposite brightness and show it as a popover.
 */
#include "app/controls/popover/zoom_popover_body.h"

#include "app/controls/auto_dismiss_tooltip.h"
#include "app/controls/popover/anchored_popover.h"
#include "app/controls/popover/zoom_popover_slider.h"
#include "app/controls/typing_panel_field.h"
#include "app/models/pdf_zoom_target.h"
#include "app/models/zoom_arithmetic.h"
#include "app/models/zoom_target.h"
#include "app/theme/app_theme.h"
#include "app/theme/typography.h"
#include "engine/async.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <memory>

namespace veloran {

namespace {

// Beyond this distance from the slider's centre line a drag is fine.
constexpr qreal fineDragBand = 48;
// A fine drag moves the value at a quarter of the pointer's speed, so 100 pixels count as 25.
constexpr qreal fineDragSpeed = 0.25;

// Keeps the theme the popover is drawn in, for as long as its widgets live.
class ThemedPanel : public QWidget
{
public:
    // attachAppTheme() gets a bare pointer, so the panel holds a share of the theme to keep it
    // alive.
    ThemedPanel(std::shared_ptr<const AppTheme> theme, QWidget* parent)
        : QWidget(parent)
        , theme_(std::move(theme))
    {
        attachAppTheme(this, theme_.get());
        setStyleSheet(theme_->styleSheet);
        setPalette(theme_->palette);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }

private:
    std::shared_ptr<const AppTheme> theme_;
};

} // namespace

ZoomPopoverBody::ZoomPopoverBody(ZoomTarget* target, QWidget* parent)
    : QWidget(parent)
    , target_(target)
{
    setObjectName(QStringLiteral("zoomPopoverBody"));
    const AppTheme& theme = appThemeOf(this);

    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("zoomPercentBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the border on the box itself and off the field and label inside it.
    box->setStyleSheet(
        QStringLiteral("#zoomPercentBox { border: 1px solid %1; border-radius: 4px; }"
                       "#zoomPercentBox:disabled { border-color: %2; }")
            .arg(theme.colorScheme.outline.name(QColor::HexArgb),
                withOpacity(theme.colorScheme.onSurface, 0.12).name(QColor::HexArgb)));
    box->setFixedSize(percentFieldWidth, 40);
    auto* boxLayout = new QHBoxLayout(box);
    boxLayout->setContentsMargins(8, 0, 12, 0);
    boxLayout->setSpacing(2);
    field_ = new QLineEdit(box);
    field_->setObjectName(QStringLiteral("zoomPercentField"));
    field_->setAccessibleName(QStringLiteral("Zoom percent"));
    field_->setFrame(false);
    field_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    field_->setMaxLength(4);
    // Lets through up to four digits, or nothing at all; applyFieldValue() deals with the empty
    // text and with values out of range.
    field_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), field_));
    field_->setInputMethodHints(Qt::ImhDigitsOnly);
    // A style sheet of its own replaces the palette's colours, so they are named here.
    const QString text = theme.colorScheme.onSurface.name(QColor::HexArgb);
    const QString disabled = theme.disabledColor().name(QColor::HexArgb);
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: %1;"
                                         " selection-background-color: %2; }"
                                         "QLineEdit:disabled { color: %3; }")
                              .arg(text, theme.selectionColor().name(QColor::HexArgb), disabled));
    auto* suffix = new QLabel(QStringLiteral("%"), box);
    suffix->setTextFormat(Qt::PlainText);
    suffix->setStyleSheet(
        QStringLiteral("QLabel { color: %1; } QLabel:disabled { color: %2; }").arg(text, disabled));
    boxLayout->addWidget(field_, 1);
    boxLayout->addWidget(suffix);
    // Focus given to the box goes on to the field.
    box->setFocusProxy(field_);
    auto* typingField = new TypingPanelField(box);
    // Lets eventFilter() see the field losing focus and the Escape key.
    field_->installEventFilter(this);
    connect(field_, &QLineEdit::returnPressed, this, &ZoomPopoverBody::applyFieldValue);

    slider_ = new ZoomPopoverSlider;
    connect(slider_, &ZoomPopoverSlider::tapped, this, &ZoomPopoverBody::handleTapUp);
    connect(slider_, &ZoomPopoverSlider::dragStarted, this, &ZoomPopoverBody::handleDragStart);
    connect(slider_, &ZoomPopoverSlider::dragUpdated, this, &ZoomPopoverBody::handleDragUpdate);
    connect(slider_, &ZoomPopoverSlider::arrowPressed, this, &ZoomPopoverBody::handleSliderArrow);

    fitsRow_ = new QWidget;
    fitsRow_->setObjectName(QStringLiteral("zoomFits"));
    fitsRow_->setFixedHeight(fitsRowHeight);
    fitsLayout_ = new QHBoxLayout(fitsRow_);
    fitsLayout_->setContentsMargins(0, 0, 0, 0);
    fitsLayout_->setSpacing(0);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(gap);
    row->addWidget(captioned(typingField, QString()), 0, Qt::AlignBottom);
    row->addWidget(captioned(slider_, QString()), 0, Qt::AlignBottom);
    row->addWidget(captioned(fitsRow_, QStringLiteral("Fit")), 0, Qt::AlignBottom);
    // Keeps the body at exactly its size hint, so it shrinks and grows as the fit buttons come and
    // go.
    row->setSizeConstraint(QLayout::SetFixedSize);

    if (target_)
        connect(target_, &ZoomTarget::changed, this, &ZoomPopoverBody::handleZoomChanged);
    // Taken before the first drawing, so that a changed signal carrying the same values is
    // ignored.
    shownState_ = currentState();
    showZoomInField();
    rebuild();
    // Comes last, when the layouts have made all the widgets descendants of this one and they can
    // be found.
    applyTheme(this);
}

// The child widgets are deleted after this destructor has run, so the field's filter is taken off
// here. window_ is null if the body was never shown.
ZoomPopoverBody::~ZoomPopoverBody()
{
    field_->removeEventFilter(this);
    if (window_)
        window_->removeEventFilter(this);
}

// Puts a caption row of fixed height above the child. An empty caption still gets its row, so the
// groups have matching tops, and captions_ collects the rows so that rebuildFits() can hide them
// together.
QWidget* ZoomPopoverBody::captioned(QWidget* child, const QString& caption)
{
    auto* group = new QWidget;
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* captionRow = new QWidget(group);
    captionRow->setFixedHeight(captionHeight);
    if (!caption.isEmpty()) {
        const AppTheme& theme = appThemeOf(this);
        auto* label = new QLabel(caption, captionRow);
        label->setObjectName(QStringLiteral("zoomCaption"));
        label->setTextFormat(Qt::PlainText);
        label->setFont(typeScaleFont(TypeScale::labelSmall, label->font()));
        // Tells applyTheme() to leave this label's palette alone.
        label->setProperty("ownPalette", true);
        QPalette palette = theme.palette;
        palette.setColor(QPalette::WindowText, theme.colorScheme.onSurfaceVariant);
        label->setPalette(palette);
        label->move(0, 5);
        label->adjustSize();
    }
    captions_.append(captionRow);
    column->addWidget(captionRow);
    column->addWidget(child, 0, Qt::AlignLeft);
    return group;
}

// A snapshot of what the widgets depend on, for comparison with shownState_. The zoom stays at its
// default until the target is ready, so becoming ready can show up as a change. Of each fit only
// label and zoom are kept; a new tooltip or apply function alone triggers no rebuild.
ZoomPopoverBody::ZoomState ZoomPopoverBody::currentState() const
{
    ZoomState state;
    if (!target_)
        return state;
    if (target_->isReady())
        state.zoom = target_->zoom();
    state.minZoom = target_->minZoom();
    state.maxZoom = target_->maxZoom();
    for (const ZoomFit& fit : target_->fits())
        state.fits.append({fit.label, fit.zoom});
    return state;
}

// Brings the slider and fit buttons in line with the target and enables or disables the controls.
// The field's text is left alone, since the user may be typing in it.
void ZoomPopoverBody::rebuild()
{
    const bool ready = target_ && target_->isReady();
    field_->setEnabled(ready);
    field_->parentWidget()->setEnabled(ready);
    slider_->setActive(ready);
    // The qualified name picks the free function. Inside this class the plain name finds the
    // member zoomToSliderValue(), which goes the other way and sets the zoom.
    slider_->setValue(ready
            ? veloran::zoomToSliderValue(target_->zoom(), target_->minZoom(), target_->maxZoom())
            : 0);
    if (ready) {
        // Converted back from the slider's own value, so the spoken percentage matches the
        // position the slider really holds.
        const double zoom
            = sliderValueToZoom(slider_->value(), target_->minZoom(), target_->maxZoom());
        slider_->setAccessibleDescription(QString::number(zoomPercent(zoom)) + QLatin1Char('%'));
    }
    rebuildFits();
}

// Deletes the old buttons and makes one for each current fit, in the target's order; that order is
// what the index captured below relies on.
void ZoomPopoverBody::rebuildFits()
{
    for (QPushButton* button : fitButtons_)
        delete button;
    fitButtons_.clear();
    const bool ready = target_ && target_->isReady();
    const QList<ZoomFit> fits = target_ ? target_->fits() : QList<ZoomFit>();
    for (qsizetype i = 0; i < fits.size(); ++i) {
        const ZoomFit& fit = fits.at(i);
        auto* button = new QPushButton(fit.label, fitsRow_);
        button->setProperty("buttonStyle", QStringLiteral("text"));
        button->setEnabled(ready);
        new AutoDismissTooltip(button, fit.tooltip);
        const QString label = fit.label;
        const double zoom = fit.zoom;
        // Keeps copies of the label and zoom, because the target's list may have changed since the
        // button was made. A button made for zoom 0.8 does nothing once the fit at its index
        // stands at 0.85.
        connect(button, &QPushButton::clicked, this, [this, i, label, zoom] {
            if (!target_)
                return;
            const QList<ZoomFit>& now = target_->fits();
            // Only the preset the button still stands for.
            if (i < now.size() && now.at(i).label == label && now.at(i).zoom == zoom
                && now.at(i).apply) {
                detach(now.at(i).apply());
            }
        });
        fitsLayout_->addWidget(button);
        fitButtons_.append(button);
        // The constructor's pass over the widgets cannot reach buttons made later, so each one is
        // themed here.
        applyTheme(button);
    }
    const bool hasFits = !fits.isEmpty();
    // The parent is the group made by captioned(), so the Fit caption disappears with its row. The
    // other caption rows are hidden as well, which takes their height out of the popover.
    fitsRow_->parentWidget()->setVisible(hasFits);
    for (QWidget* caption : captions_)
        caption->setVisible(hasFits);
}

void ZoomPopoverBody::applyTheme(QWidget* widget) const
{
    // Read from this widget, not from the one passed in, so all parts get the same palette.
    const QPalette& palette = appThemeOf(this).palette;
    QList<QWidget*> widgets = widget->findChildren<QWidget*>();
    // findChildren() leaves out the widget it is called on.
    widgets.prepend(widget);
    for (QWidget* w : widgets) {
        // The caption keeps its own colour.
        if (!w->property("ownPalette").toBool())
            w->setPalette(palette);
    }
}

double ZoomPopoverBody::stepPercent(bool fine, Qt::KeyboardModifiers modifiers) const
{
    // The || binds tighter than the ?:, so either a fine drag or Alt selects the fine step.
    return fine || modifiers.testFlag(Qt::AltModifier) ? fineStepPercent : coarseStepPercent;
}

// Maps a position in the slider to 0..1 along its track. The middle of the track gives 0.5, and
// positions in the padding at either end give 0 or 1.
double ZoomPopoverBody::sliderValueAt(qreal x)
{
    return qBound(
        0.0, (x - ZoomPopoverSlider::padding) / double(ZoomPopoverSlider::trackLength), 1.0);
}

// Turns a slider value into a zoom, snaps it to the step in force and sends it to the target. The
// slider is not moved here; it follows when the target reports the change.
void ZoomPopoverBody::zoomToSliderValue(double value, bool fine, Qt::KeyboardModifiers modifiers)
{
    if (!target_)
        return;
    const double minZoom = target_->minZoom();
    const double maxZoom = target_->maxZoom();
    const double zoom = sliderValueToZoom(value, minZoom, maxZoom);
    const double snapped = snapZoom(stepPercent(fine, modifiers), zoom, minZoom, maxZoom);
    // A move inside one step causes no zoom work.
    if (zoomPercent(snapped) != zoomPercent(target_->zoom()))
        detach(target_->setZoom(snapped));
}

void ZoomPopoverBody::handleTapUp(qreal x, Qt::KeyboardModifiers modifiers)
{
    slider_->setFocus(Qt::MouseFocusReason);
    zoomToSliderValue(sliderValueAt(x), false, modifiers);
}

// Starts dragValue_ at the pointer, so the zoom jumps to where the drag began; later updates add
// to that value.
void ZoomPopoverBody::handleDragStart(qreal x, Qt::KeyboardModifiers modifiers)
{
    slider_->setFocus(Qt::MouseFocusReason);
    dragValue_ = sliderValueAt(x);
    zoomToSliderValue(dragValue_, false, modifiers);
}

void ZoomPopoverBody::handleDragUpdate(qreal y, qreal dx, Qt::KeyboardModifiers modifiers)
{
    // Checked on each update, so a drag can turn fine and coarse again as the pointer moves away
    // from the slider and back.
    const bool fine = qAbs(y - ZoomPopoverSlider::boxHeight / 2.0) > fineDragBand
        || modifiers.testFlag(Qt::AltModifier);
    // Holds the value before snapping, so moves too small for a step add up instead of being lost.
    // With dx 20, a coarse drag advances 20 pixels of track and a fine one 5. Clamping at each
    // update means a drag past the end responds at once when it turns back.
    dragValue_ = qBound(
        0.0, dragValue_ + dx / ZoomPopoverSlider::trackLength * (fine ? fineDragSpeed : 1.0), 1.0);
    zoomToSliderValue(dragValue_, fine, modifiers);
}

void ZoomPopoverBody::handleSliderArrow(bool up, Qt::KeyboardModifiers modifiers)
{
    if (!target_ || !target_->isReady())
        return;
    // Steps from the target's own zoom, not from the slider. steppedZoom() is given the maximum
    // before the minimum, the reverse of snapZoom().
    detach(target_->setZoom(steppedZoom(stepPercent(false, modifiers), up, target_->zoom(),
        target_->maxZoom(), target_->minZoom())));
}

// Runs on Return and on loss of focus. Text equal to what was last shown or applied is skipped, so
// leaving the field after Return does not apply the zoom twice.
void ZoomPopoverBody::applyFieldValue()
{
    const QString text = field_->text();
    if (text == shownFieldText_)
        return;
    bool isNumber = false;
    const int percent = text.toInt(&isNumber);
    // An empty field fails the number conversion too, and the current zoom is put back.
    if (!isNumber || !target_ || !target_->isReady()) {
        showZoomInField();
        return;
    }
    // Typed 250 becomes 2.5. With limits of 0.5 and 4.0, 0 becomes 0.5 and 900 becomes 4.0.
    const double zoom = qBound(target_->minZoom(), percent / 100.0, target_->maxZoom());
    // Recorded before the zoom starts, so a change signal during it finds the field untouched and
    // may refresh it.
    shownFieldText_ = text;
    detach(setZoomThenShow(zoom));
}

// Waits for the zoom to finish, then writes the target's actual zoom to the field. Without this
// the typed text would stay when clamping leaves the zoom as it was and no change is reported. The
// caller must have checked that target_ is not null.
QCoro::Task<> ZoomPopoverBody::setZoomThenShow(double zoom)
{
    // The popover can close during the wait, so the body is reached through a guarded pointer
    // afterwards.
    QPointer<ZoomPopoverBody> self(this);
    QPointer<ZoomTarget> target = target_;
    QCoro::Task<> applied = target->setZoom(zoom);
    co_await std::move(applied);
    if (self)
        self->showZoomInField();
}

// Sets the field and shownFieldText_ to the same text, which marks the field as not edited. The
// text is empty while there is no ready target.
void ZoomPopoverBody::showZoomInField()
{
    const bool ready = target_ && target_->isReady();
    const QString text = ready ? QString::number(zoomPercent(target_->zoom())) : QString();
    shownFieldText_ = text;
    field_->setText(text);
}

void ZoomPopoverBody::handleZoomChanged()
{
    const ZoomState state = currentState();
    if (state == shownState_)
        return;
    shownState_ = state;
    // Not while the user is typing.
    if (field_->text() == shownFieldText_)
        showZoomInField();
    // Runs even while the user is typing, since it leaves the field's text alone.
    rebuild();
}

// The window is looked up on showing, because the constructor can run before the body sits in its
// final window. The check on window_ keeps later shows from installing the filter again.
void ZoomPopoverBody::showEvent(QShowEvent* event)
{
    if (!window_) {
        window_ = window();
        windowSize_ = window_->size();
        window_->installEventFilter(this);
    }
    QWidget::showEvent(event);
}

bool ZoomPopoverBody::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == field_) {
        if (event->type() == QEvent::FocusOut) {
            // Applies the typed text, then lets the event go on to the field.
            applyFieldValue();
        } else if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // With unapplied typing, Escape restores the shown zoom and is consumed. Pressed
            // again, it finds nothing to undo and passes on.
            if (key->key() == Qt::Key_Escape && field_->text() != shownFieldText_) {
                showZoomInField();
                return true;
            }
        }
    } else if (watched == window_ && event->type() == QEvent::Resize) {
        const QSize size = window_->size();
        if (windowSize_ && *windowSize_ != size) {
            // Fits may depend on the viewer's new size: read them again after this frame.
            QTimer::singleShot(0, this, [this] {
                // Updated together with the rebuild, so the next changed signal is compared with
                // what is now on screen. As the timer is bound to this object, it does not fire
                // once the body is gone.
                shownState_ = currentState();
                rebuild();
            });
        }
        windowSize_ = size;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace veloran

namespace veloran {

// Shows the zoom controls above the anchor and finishes when the popover's own task does.
QCoro::Task<> showZoomPopover(QWidget* anchor, ZoomTarget* target)
{
    // Takes down a tooltip that is still showing, so it does not stay up beside the popover.
    QToolTip::hideText();
    const Brightness opposite = appThemeOf(anchor).brightness() == Brightness::light
        ? Brightness::dark
        : Brightness::light;
    // Shared, because the builder below and the panel it makes both need the theme after this
    // scope has handed it on.
    auto theme = std::make_shared<const AppTheme>(buildAppTheme(opposite));
    PdfNavigationPopoverRequest request;
    request.context = anchor;
    request.direction = AnchoredPopoverSide::top;
    request.backgroundColor = popoverBackgroundColor(*theme);
    request.borderColor = popoverBorderColor(*theme);
    // If the target is gone by the time the builder runs, the body receives null, which it handles
    // as a target that is not ready.
    QPointer<ZoomTarget> guarded(target);
    request.bodyBuilder = [theme, guarded](QWidget* parent) -> QWidget* {
        auto* panel = new ThemedPanel(theme, parent);
        // The panel is passed as the parent because the body's constructor already looks up its
        // theme, which is attached to the panel.
        panel->layout()->addWidget(new ZoomPopoverBody(guarded, panel));
        return panel;
    };
    QCoro::Task<QVariant> shown = showPdfNavigationPopover(std::move(request));
    co_await std::move(shown);
}

QCoro::Task<> showPdfZoomPopover(QWidget* anchor, PdfViewerController* controller,
    const ValueNotifier<PdfPageDistribution>* distribution)
{
    // The coroutine owns this adapter and keeps it until the popover's task has finished, so the
    // target outlives its use by the open popover.
    auto target = std::make_unique<PdfZoomTarget>(controller, distribution);
    QCoro::Task<> shown = showZoomPopover(anchor, target.get());
    co_await std::move(shown);
}

} // namespace veloran
