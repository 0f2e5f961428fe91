/*
 * Paints a fixed-size slider and turns mouse, keyboard and screen reader input into signals. Input
 * never moves the thumb by itself: the drawn position changes only through setValue(). A press
 * sets m_pressed, enough movement then sets m_dragging, and the release clears both, so those two
 * flags decide between a tap and a drag. Screen readers go through a separate accessible object,
 * which reads the percentages stored by setAccessibleZoom(), not the drawn value, so the two have
 * to be set separately.
 */
#include "app/zoom/widgets/zoom_popover_slider.h"

#include "app/widgets/accessible_interface_factory.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/focus_ring.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace veloran {

namespace {

// A slider for screen readers: the zoom as its value ("150%"), and increment and decrement.
class ZoomSliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit ZoomSliderAccessible(ZoomPopoverSlider* slider)
        : QAccessibleWidget(slider, QAccessible::Slider)
    { }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The base class knows nothing of the value interface, so it is handed out here; other
        // types, such as the action interface behind doAction(), are left to the base.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return QString::number(slider()->accessibleZoom()) + QLatin1Char('%');
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // An inactive slider is still an enabled widget, so its inactivity has to be added to the
        // state here.
        state.disabled = state.disabled || !slider()->isActive();
        return state;
    }

    QVariant currentValue() const override { return slider()->accessibleZoom(); }
    QVariant minimumValue() const override { return slider()->accessibleMinimum(); }
    QVariant maximumValue() const override { return slider()->accessibleMaximum(); }
    QVariant minimumStepSize() const override { return 1; }
    void setCurrentValue(const QVariant& value) override
    {
        // The percentage is passed on as received, not clamped to the minimum and maximum.
        if (slider()->isActive() && value.canConvert<int>())
            emit slider()->accessibleZoomRequested(value.toInt());
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        names << increaseAction() << decreaseAction();
        return names;
    }

    void doAction(const QString& name) override
    {
        // While inactive, this drops the base class's actions too, not just the two steps.
        if (!slider()->isActive())
            return;
        if (name == increaseAction())
            emit slider()->accessibleStepRequested(true);
        else if (name == decreaseAction())
            emit slider()->accessibleStepRequested(false);
        else
            QAccessibleWidget::doAction(name);
    }

private:
    // The constructor takes only a ZoomPopoverSlider, so the downcast needs no check.
    ZoomPopoverSlider* slider() const { return static_cast<ZoomPopoverSlider*>(widget()); }
};

} // namespace

ZoomPopoverSlider::ZoomPopoverSlider(QWidget* parent)
    : QWidget(parent)
{
    installAccessibleInterface<ZoomPopoverSlider, ZoomSliderAccessible>();
    setObjectName(QStringLiteral("zoomSlider"));
    setFixedSize(boxWidth, boxHeight);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Zoom"));
    // The halo around the thumb is its focus mark.
    excludeFromFocusRing(this);
}

void ZoomPopoverSlider::setAccessibleZoom(int percent, int minPercent, int maxPercent)
{
    if (percent == m_percent && minPercent == m_minPercent && maxPercent == m_maxPercent)
        return;
    // Stored before the event goes out, so a client that answers it by asking for currentValue()
    // reads the new percentage. A change of the limits alone also sends the event.
    m_percent = percent;
    m_minPercent = minPercent;
    m_maxPercent = maxPercent;
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, percent);
        QAccessible::updateAccessibility(&event);
    }
}

void ZoomPopoverSlider::setValue(double value)
{
    // Keeps the thumb inside the box: at 1 its centre is at 12 + 216 = 228 and its radius of 10
    // ends at 238 of 240.
    value = qBound(0.0, value, 1.0);
    if (value == m_value)
        return;
    m_value = value;
    update();
}

void ZoomPopoverSlider::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    update();
}

void ZoomPopoverSlider::paintEvent(QPaintEvent*)
{
    const AppColorScheme& colors = appThemeOf(this).colorScheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal y = boxHeight / 2.0;
    const qreal start = padding;
    // A value of 0.25 puts the thumb at 12 + 0.25 × 216 = 66.
    const qreal thumbX = start + m_value * trackLength;
    const QColor active = m_active ? colors.primary : withOpacity(colors.onSurface, 0.38);
    const QColor inactive
        = m_active ? colors.secondaryContainer : withOpacity(colors.onSurface, 0.12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(inactive);
    painter.drawRoundedRect(QRectF(start, y - 2, trackLength, 4), 2, 2);
    painter.setBrush(active);
    painter.drawRoundedRect(QRectF(start, y - 3, thumbX - start, 6), 3, 3);
    if (showsFocusRing(this) || m_pressed) {
        painter.setBrush(withOpacity(colors.primary, 0.12));
        painter.drawEllipse(QPointF(thumbX, y), 20, 20);
    }
    // The halo may have replaced the brush. The thumb is painted last so that it covers the halo
    // and the end of the filled track.
    painter.setBrush(active);
    painter.drawEllipse(QPointF(thumbX, y), 10, 10);
}

void ZoomPopoverSlider::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    m_dragging = false;
    m_pressPos = m_lastPos = event->position();
    update();
}

void ZoomPopoverSlider::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (!m_pressed)
        return;
    const QPointF pos = event->position();
    if (!m_dragging) {
        // Movement on both axes counts: with a start distance of 10, 6 across and 4 down is
        // enough.
        if ((pos - m_pressPos).manhattanLength() < QApplication::startDragDistance())
            return;
        m_dragging = true;
        // Measuring restarts here, so the first update leaves out the distance spent on reaching
        // the threshold. Pressed at 100, started at 110 and moved to 113, it reports 3, not 13.
        m_lastPos = pos;
        if (m_active)
            emit dragStarted(pos.x(), event->modifiers());
        return;
    }
    const qreal dx = pos.x() - m_lastPos.x();
    // Moves on even while inactive, so a slider activated in the middle of a drag does not report
    // the missed distance as one leap.
    m_lastPos = pos;
    if (m_active)
        emit dragUpdated(pos.y(), dx, event->modifiers());
}

void ZoomPopoverSlider::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    // Releasing another button leaves a left-button press or drag running.
    if (!m_pressed || event->button() != Qt::LeftButton)
        return;
    m_pressed = false;
    // Only a tap is reported here; a drag ends without a signal of its own.
    if (!m_dragging && m_active)
        emit tapped(event->position().x(), event->modifiers());
    m_dragging = false;
    update();
}

void ZoomPopoverSlider::keyPressEvent(QKeyEvent* event)
{
    // Unlike mouse input, arrow keys are reported whether or not the slider is active.
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Up:
        event->accept();
        emit arrowPressed(true, event->modifiers());
        return;
    case Qt::Key_Left:
    case Qt::Key_Down:
        event->accept();
        emit arrowPressed(false, event->modifiers());
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void ZoomPopoverSlider::focusInEvent(QFocusEvent* event)
{
    // The halo depends on the focus, so gaining or losing it needs a repaint.
    update();
    QWidget::focusInEvent(event);
}

void ZoomPopoverSlider::focusOutEvent(QFocusEvent* event)
{
    update();
    QWidget::focusOutEvent(event);
}

} // namespace veloran
