/*
 * Builds a zoom panel whose percent field, slider and fit buttons write to one ZoomTarget and are
 * redrawn from it. Input passes through a handler to the target's setZoom or to a fit's apply; the
 * target's changed signal then brings handleZoomChanged, which compares a fresh snapshot with
 * m_shownState and rebuilds on a difference. m_shownFieldText holds the text the panel last wrote
 * or applied, so a field that differs from it holds an unfinished edit. showZoomPopover puts the
 * body into a themed panel and waits for the popover to close.
 */
#include "app/zoom/widgets/zoom_popover_body.h"

#include "app/popovers/widgets/anchored_popover.h"
#include "app/theme/typography.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/auto_dismiss_tooltip.h"
#include "app/widgets/typing_panel_field.h"
#include "app/zoom/widgets/zoom_popover_slider.h"
#include "app/zoom/zoom_arithmetic.h"
#include "app/zoom/zoom_target.h"
#include "engine/async.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStringList>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <memory>

namespace veloran {

namespace {

// Beyond this distance from the slider's centre line a drag is fine.
constexpr qreal fineDragBand = 48;
// A factor on the pointer's movement: 40 pixels of fine drag count as 10.
constexpr qreal fineDragSpeed = 0.25;

// Keeps the theme the popover is drawn in, for as long as its widgets live.
class ThemedPanel : public QWidget
{
public:
    // The theme is attached as a raw pointer, so the panel keeps its own share of it in m_theme.
    ThemedPanel(std::shared_ptr<const AppTheme> theme, QWidget* parent)
        : QWidget(parent)
        , m_theme(std::move(theme))
    {
        attachAppTheme(this, m_theme.get());
        setStyleSheet(m_theme->styleSheet);
        setPalette(m_theme->palette);
        auto* layout = new QVBoxLayout(this);
        const int padding = ZoomPopoverBody::panelPadding;
        layout->setContentsMargins(padding, padding, padding, padding);
    }

private:
    std::shared_ptr<const AppTheme> m_theme;
};

} // namespace

// The colours are read from the theme once, while the widgets are built, and written into style
// sheets. The parent that carries the theme must therefore be given here; attaching one later
// would not recolour the field.
ZoomPopoverBody::ZoomPopoverBody(ZoomTarget* target, QWidget* parent)
    : QWidget(parent)
    , m_target(target)
{
    setObjectName(QStringLiteral("zoomPopoverBody"));
    const AppTheme& theme = appThemeOf(this);

    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("zoomPercentBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the border on the box itself; a bare rule would also reach the widgets
    // inside it.
    box->setStyleSheet(
        QStringLiteral("#zoomPercentBox { border: 1px solid %1; border-radius: 4px; }"
                       "#zoomPercentBox:disabled { border-color: %2; }")
            .arg(theme.colorScheme.outline.name(QColor::HexArgb),
                withOpacity(theme.colorScheme.onSurface, 0.12).name(QColor::HexArgb)));
    box->setFixedSize(percentFieldWidth, 40);
    auto* boxLayout = new QHBoxLayout(box);
    boxLayout->setContentsMargins(8, 0, 12, 0);
    boxLayout->setSpacing(2);
    m_field = new QLineEdit(box);
    m_field->setObjectName(QStringLiteral("zoomPercentField"));
    m_field->setAccessibleName(QStringLiteral("Zoom percent"));
    m_field->setFrame(false);
    m_field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_field->setMaxLength(4);
    // The pattern accepts an empty text too. QLineEdit emits returnPressed only for acceptable
    // input, so Return in an emptied field still reaches applyFieldValue, which puts the current
    // zoom back.
    m_field->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), m_field));
    m_field->setInputMethodHints(Qt::ImhDigitsOnly);
    // A style sheet of its own replaces the palette's colours, so they are named here.
    const QString text = theme.colorScheme.onSurface.name(QColor::HexArgb);
    const QString disabled = theme.disabledColor().name(QColor::HexArgb);
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: %1;"
                                          " selection-background-color: %2; }"
                                          "QLineEdit:disabled { color: %3; }")
                               .arg(text, theme.selectionColor().name(QColor::HexArgb), disabled));
    auto* suffix = new QLabel(QStringLiteral("%"), box);
    suffix->setTextFormat(Qt::PlainText);
    suffix->setStyleSheet(
        QStringLiteral("QLabel { color: %1; } QLabel:disabled { color: %2; }").arg(text, disabled));
    boxLayout->addWidget(m_field, 1);
    boxLayout->addWidget(suffix);
    box->setFocusProxy(m_field);
    auto* typingField = new TypingPanelField(box);
    m_field->installEventFilter(this);
    connect(m_field, &QLineEdit::returnPressed, this, &ZoomPopoverBody::applyFieldValue);

    m_slider = new ZoomPopoverSlider;
    connect(m_slider, &ZoomPopoverSlider::tapped, this, &ZoomPopoverBody::handleTapUp);
    connect(m_slider, &ZoomPopoverSlider::dragStarted, this, &ZoomPopoverBody::handleDragStart);
    connect(m_slider, &ZoomPopoverSlider::dragUpdated, this, &ZoomPopoverBody::handleDragUpdate);
    connect(m_slider, &ZoomPopoverSlider::arrowPressed, this, &ZoomPopoverBody::handleSliderArrow);
    // A screen reader's steps move the slider as a twentieth of its track.
    connect(m_slider, &ZoomPopoverSlider::accessibleStepRequested, this, [this](bool up) {
        if (m_target && m_target->isReady())
            zoomToSliderValue(qBound(0.0, m_slider->value() + (up ? 0.05 : -0.05), 1.0), false, {});
    });
    // A percent asked for directly is kept within the limits but not snapped to a step: 37 becomes
    // 0.37 if the target allows it.
    connect(m_slider, &ZoomPopoverSlider::accessibleZoomRequested, this, [this](int percent) {
        if (m_target && m_target->isReady())
            detach(m_target->setZoom(
                qBound(m_target->minZoom(), percent / 100.0, m_target->maxZoom())));
    });

    m_fitsRow = new QWidget;
    m_fitsRow->setObjectName(QStringLiteral("zoomFits"));
    m_fitsRow->setFixedHeight(fitsRowHeight);
    m_fitsLayout = new QHBoxLayout(m_fitsRow);
    m_fitsLayout->setContentsMargins(0, 0, 0, 0);
    m_fitsLayout->setSpacing(0);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(gap);
    row->addWidget(captioned(typingField, QString()), 0, Qt::AlignBottom);
    row->addWidget(captioned(m_slider, QString()), 0, Qt::AlignBottom);
    row->addWidget(captioned(m_fitsRow, QStringLiteral("Fit")), 0, Qt::AlignBottom);
    // The body takes its layout's size hint as its fixed size, so it shrinks and grows when
    // rebuildFits hides or shows the fits.
    row->setSizeConstraint(QLayout::SetFixedSize);

    if (m_target)
        connect(m_target, &ZoomTarget::changed, this, &ZoomPopoverBody::handleZoomChanged);
    // The snapshot is taken before the first build, so a later signal that changes nothing is
    // recognised as such.
    m_shownState = currentState();
    showZoomInField();
    rebuild();
    // Comes last because it reaches only widgets that are already children; fit buttons made later
    // are themed in rebuildFits.
    applyTheme(this);
}

// The field is a child and is deleted after this body has run, and the window is not owned at all,
// so both are let go here. m_window is null if the body was never shown or the window is already
// gone.
ZoomPopoverBody::~ZoomPopoverBody()
{
    m_field->removeEventFilter(this);
    if (m_window)
        m_window->removeEventFilter(this);
}

// Wraps a control in a column below a strip of fixed height. The strip is there even without a
// caption, so the groups are built alike, and it is listed in m_captions so that rebuildFits can
// hide the strips together. The returned group becomes the parent of `child`.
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
        // Marks the label for applyTheme, which would otherwise overwrite the palette set below.
        label->setProperty("ownPalette", true);
        QPalette palette = theme.palette;
        palette.setColor(QPalette::WindowText, theme.colorScheme.onSurfaceVariant);
        label->setPalette(palette);
        label->move(0, 5);
        label->adjustSize();
    }
    m_captions.append(captionRow);
    column->addWidget(captionRow);
    column->addWidget(child, 0, Qt::AlignLeft);
    return group;
}

ZoomPopoverBody::ZoomState ZoomPopoverBody::currentState() const
{
    ZoomState state;
    if (!m_target)
        return state;
    // The zoom stays empty until the target is ready, so becoming ready counts as a change even
    // when limits and fits stay the same.
    if (m_target->isReady())
        state.zoom = m_target->zoom();
    state.minZoom = m_target->minZoom();
    state.maxZoom = m_target->maxZoom();
    // Label and zoom are all that is compared: a fit whose tooltip or action alone changes does
    // not cause a rebuild.
    for (const ZoomFit& fit : m_target->fits())
        state.fits.append({fit.label, fit.zoom});
    return state;
}

// Brings the controls in line with the target but leaves the field's text alone, so it can run in
// the middle of an edit; showZoomInField writes the text.
void ZoomPopoverBody::rebuild()
{
    const bool ready = m_target && m_target->isReady();
    m_field->setEnabled(ready);
    // The box is disabled along with the field so that its border and the percent sign take their
    // disabled colours.
    m_field->parentWidget()->setEnabled(ready);
    m_slider->setActive(ready);
    // The namespace is spelled out because the member function of the same name hides the free
    // one.
    m_slider->setValue(ready
            ? veloran::zoomToSliderValue(m_target->zoom(), m_target->minZoom(), m_target->maxZoom())
            : 0);
    // The percent is worked out from the slider's own value, so a screen reader hears the zoom
    // that the handle's position stands for.
    if (ready) {
        const double zoom
            = sliderValueToZoom(m_slider->value(), m_target->minZoom(), m_target->maxZoom());
        m_slider->setAccessibleZoom(
            zoomPercent(zoom), zoomPercent(m_target->minZoom()), zoomPercent(m_target->maxZoom()));
    }
    rebuildFits();
}

void ZoomPopoverBody::rebuildFits()
{
    const bool ready = m_target && m_target->isReady();
    const QList<ZoomFit> fits = m_target ? m_target->fits() : QList<ZoomFit>();
    QStringList labels;
    for (const ZoomFit& fit : fits)
        labels << fit.label;
    QStringList shownLabels;
    for (const QPushButton* button : m_fitButtons)
        shownLabels << button->property("fitLabel").toString();
    // The same presets keep their buttons, so a button just pressed keeps the focus (and Escape
    // still reaches the popover) when the zoom it set comes back.
    if (labels != shownLabels) {
        // Focus is noted before each delete, since a deleted button can no longer be asked. It
        // then goes to the first new button, or to the slider when no fits are left, and so stays
        // inside the panel.
        bool hadFocus = false;
        for (QPushButton* button : m_fitButtons) {
            hadFocus = hadFocus || button->hasFocus();
            delete button;
        }
        m_fitButtons.clear();
        for (const ZoomFit& fit : fits) {
            auto* button = new QPushButton(fit.label, m_fitsRow);
            button->setProperty("buttonStyle", QStringLiteral("text"));
            button->setProperty("fitLabel", fit.label);
            new AutoDismissTooltip(button, fit.tooltip);
            connect(button, &QPushButton::clicked, this, [this, button] { applyFit(button); });
            m_fitsLayout->addWidget(button);
            m_fitButtons.append(button);
            applyTheme(button);
        }
        if (hadFocus) {
            if (!m_fitButtons.isEmpty())
                m_fitButtons.first()->setFocus(Qt::OtherFocusReason);
            else
                m_slider->setFocus(Qt::OtherFocusReason);
        }
    }
    // Kept buttons are refreshed as well, because a fit can change its zoom under the same label.
    // The labels match by now, so there is one button for each fit and the index is in range.
    for (qsizetype i = 0; i < fits.size(); ++i) {
        m_fitButtons.at(i)->setEnabled(ready);
        m_fitButtons.at(i)->setProperty("fitZoom", fits.at(i).zoom);
    }
    const bool hasFits = !fits.isEmpty();
    // The parent is the group made by captioned(), so caption and buttons disappear together.
    // Without fits no caption is left, and the blank strips above the field and the slider go too.
    m_fitsRow->parentWidget()->setVisible(hasFits);
    for (QWidget* caption : m_captions)
        caption->setVisible(hasFits);
}

// Looks the fit up again by the button's index and compares it with the label and zoom stored on
// the button. If the target's fits have moved on since the last rebuild, the press does nothing
// instead of applying another preset. The exact comparison of doubles works because the property
// is a plain copy of the fit's zoom.
void ZoomPopoverBody::applyFit(QPushButton* button)
{
    if (!m_target)
        return;
    const qsizetype i = m_fitButtons.indexOf(button);
    const QList<ZoomFit>& now = m_target->fits();
    // Only the preset the button still stands for.
    if (i >= 0 && i < now.size() && now.at(i).label == button->property("fitLabel").toString()
        && now.at(i).zoom == button->property("fitZoom").toDouble() && now.at(i).apply) {
        detach(now.at(i).apply());
    }
}

void ZoomPopoverBody::applyTheme(QWidget* widget) const
{
    const QPalette& palette = appThemeOf(this).palette;
    QList<QWidget*> widgets = widget->findChildren<QWidget*>();
    widgets.prepend(widget);
    for (QWidget* w : widgets) {
        // The caption keeps its own colour.
        if (!w->property("ownPalette").toBool())
            w->setPalette(palette);
    }
}

// Alt gives the 1 % step in place of 5 % for taps, drags and arrows alike; a fine drag gets it
// without the key.
double ZoomPopoverBody::stepPercent(bool fine, Qt::KeyboardModifiers modifiers) const
{
    return fine || modifiers.testFlag(Qt::AltModifier) ? fineStepPercent : coarseStepPercent;
}

double ZoomPopoverBody::sliderValueAt(qreal x)
{
    // x counts from the slider's edge, so the padding comes off first: halfway along the track
    // gives 0.5, and a point in the left padding gives 0.
    return qBound(
        0.0, (x - ZoomPopoverSlider::padding) / double(ZoomPopoverSlider::trackLength), 1.0);
}

// Shared by taps, drags and screen reader steps: the track position becomes a zoom, which is
// snapped to the step and sent if its whole percent differs from the current one. The limits are
// read on each call, as they can change during a drag.
void ZoomPopoverBody::zoomToSliderValue(double value, bool fine, Qt::KeyboardModifiers modifiers)
{
    if (!m_target)
        return;
    const double minZoom = m_target->minZoom();
    const double maxZoom = m_target->maxZoom();
    const double zoom = sliderValueToZoom(value, minZoom, maxZoom);
    const double snapped = snapZoom(stepPercent(fine, modifiers), zoom, minZoom, maxZoom);
    // A move inside one step causes no zoom work.
    if (zoomPercent(snapped) != zoomPercent(m_target->zoom()))
        detach(m_target->setZoom(snapped));
}

void ZoomPopoverBody::handleTapUp(qreal x, Qt::KeyboardModifiers modifiers)
{
    m_slider->setFocus(Qt::MouseFocusReason);
    zoomToSliderValue(sliderValueAt(x), false, modifiers);
}

void ZoomPopoverBody::handleDragStart(qreal x, Qt::KeyboardModifiers modifiers)
{
    m_slider->setFocus(Qt::MouseFocusReason);
    // The drag starts from the pointer's place on the track; later updates add to this value.
    m_dragValue = sliderValueAt(x);
    zoomToSliderValue(m_dragValue, false, modifiers);
}

// Adds the movement to m_dragValue, which is kept unsnapped. The slider shows the snapped zoom, so
// starting from its value each time would lose movements smaller than a step.
void ZoomPopoverBody::handleDragUpdate(qreal y, qreal dx, Qt::KeyboardModifiers modifiers)
{
    // Measured from the middle of the slider's height, above or below; leaving the band turns fine
    // mode on and coming back turns it off.
    const bool fine = qAbs(y - ZoomPopoverSlider::boxHeight / 2.0) > fineDragBand
        || modifiers.testFlag(Qt::AltModifier);
    // From 0.5, a move of a tenth of the track gives 0.6, or 0.525 when fine. The sum is held to
    // 0..1, so after overshooting an end the handle answers as soon as the pointer turns back.
    m_dragValue = qBound(
        0.0, m_dragValue + dx / ZoomPopoverSlider::trackLength * (fine ? fineDragSpeed : 1.0), 1.0);
    zoomToSliderValue(m_dragValue, fine, modifiers);
}

void ZoomPopoverBody::handleSliderArrow(bool up, Qt::KeyboardModifiers modifiers)
{
    if (!m_target || !m_target->isReady())
        return;
    // Steps from the target's zoom rather than the slider's position, so repeated presses build on
    // what the target reports.
    detach(m_target->setZoom(steppedZoom(stepPercent(false, modifiers), up, m_target->zoom(),
        m_target->maxZoom(), m_target->minZoom())));
}

// Runs on Return and when the field loses focus. Text that was not edited returns early, so
// leaving the field after Return does not send the same zoom twice. Anything that is not a number,
// or a target that is not ready, puts the current zoom back.
void ZoomPopoverBody::applyFieldValue()
{
    const QString text = m_field->text();
    if (text == m_shownFieldText)
        return;
    bool isNumber = false;
    const int percent = text.toInt(&isNumber);
    if (!isNumber || !m_target || !m_target->isReady()) {
        showZoomInField();
        return;
    }
    // With a maximum of 4.0, typing 900 gives 9.0, which is held to 4.0.
    const double zoom = qBound(m_target->minZoom(), percent / 100.0, m_target->maxZoom());
    // Counts the edit as finished before the zoom is applied, so handleZoomChanged may replace the
    // text while the task is still running.
    m_shownFieldText = text;
    detach(setZoomThenShow(zoom));
}

// Writes the field again once the zoom is set, even if nothing changed. When 900 is typed at a
// zoom already at its 400 % maximum, the state stays equal and handleZoomChanged returns early;
// without this call the field would keep 900.
QCoro::Task<> ZoomPopoverBody::setZoomThenShow(double zoom)
{
    QPointer<ZoomPopoverBody> self(this);
    QPointer<ZoomTarget> target = m_target;
    QCoro::Task<> applied = target->setZoom(zoom);
    co_await std::move(applied);
    // The popover may have closed during the wait, so `this` is used only if it still exists.
    if (self)
        self->showZoomInField();
}

void ZoomPopoverBody::showZoomInField()
{
    const bool ready = m_target && m_target->isReady();
    const QString text = ready ? QString::number(zoomPercent(m_target->zoom())) : QString();
    // Recorded together with the field's text: from here on, a difference between the two means
    // the user has typed.
    m_shownFieldText = text;
    m_field->setText(text);
}

void ZoomPopoverBody::handleZoomChanged()
{
    const ZoomState state = currentState();
    if (state == m_shownState)
        return;
    m_shownState = state;
    // Not while the user is typing.
    if (m_field->text() == m_shownFieldText)
        showZoomInField();
    rebuild();
}

void ZoomPopoverBody::showEvent(QShowEvent* event)
{
    // The window is looked up at the first show, when the body sits in its final tree; the check
    // keeps later shows from installing the filter again.
    if (!m_window) {
        m_window = window();
        m_windowSize = m_window->size();
        m_window->installEventFilter(this);
    }
    QWidget::showEvent(event);
}

bool ZoomPopoverBody::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field) {
        if (event->type() == QEvent::FocusOut) {
            applyFieldValue();
        } else if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // The first Escape drops an unapplied edit and is consumed. With the text restored,
            // the next one passes through, so it can close the popover.
            if (key->key() == Qt::Key_Escape && m_field->text() != m_shownFieldText) {
                showZoomInField();
                return true;
            }
        }
    } else if (watched == m_window && event->type() == QEvent::Resize) {
        const QSize size = m_window->size();
        // Resize events that repeat the known size are ignored. The timer has `this` as its
        // context, so the pending call is dropped if the body is deleted first.
        if (m_windowSize && *m_windowSize != size) {
            // Fits may depend on the viewer's new size: read them again after this frame.
            QTimer::singleShot(0, this, [this] {
                m_shownState = currentState();
                rebuild();
            });
        }
        m_windowSize = size;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace veloran

namespace veloran {

QCoro::Task<> showZoomPopover(QWidget* anchor, ZoomTarget* target)
{
    QToolTip::hideText();
    const Brightness opposite = appThemeOf(anchor).brightness() == Brightness::light
        ? Brightness::dark
        : Brightness::light;
    // Shared because the body builder keeps the theme in its capture and the panel takes a share
    // of its own.
    auto theme = std::make_shared<const AppTheme>(buildAppTheme(opposite));
    PdfNavigationPopoverRequest request
        = themedPopoverRequest(anchor, *theme, AnchoredPopoverSide::top);
    // If the target is deleted before the body is built, the body receives null and shows its
    // controls disabled.
    QPointer<ZoomTarget> guarded(target);
    request.bodyBuilder = [theme, guarded](QWidget* parent) -> QWidget* {
        auto* panel = new ThemedPanel(theme, parent);
        // The panel comes first: it attaches the theme in its constructor, and the body reads it
        // from its parent in its own.
        panel->layout()->addWidget(new ZoomPopoverBody(guarded, panel));
        return panel;
    };
    QCoro::Task<QVariant> shown = showPdfNavigationPopover(std::move(request));
    co_await std::move(shown);
}

} // namespace veloran
