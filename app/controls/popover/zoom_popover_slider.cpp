/*
 * Draws a horizontal zoom track with a round thumb and turns mouse and key input into signals. The
 * input handlers here leave value_ alone, so the thumb moves only when setValue is called, for
 * example by whoever receives the signals. A left press opens a gesture, and the distance moved
 * from there decides whether it ends as a tap or becomes a drag.
 */
#include "app/controls/popover/zoom_popover_slider.h"

#include "app/theme/app_theme.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace veloran {

ZoomPopoverSlider::ZoomPopoverSlider(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("zoomSlider"));
    setFixedSize(boxWidth, boxHeight);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Zoom"));
}

void ZoomPopoverSlider::setValue(double value)
{
    // Clamping comes before the comparison, so 1.2 on a slider already at 1.0 causes no repaint.
    value = qBound(0.0, value, 1.0);
    if (value == value_)
        return;
    value_ = value;
    update();
}

void ZoomPopoverSlider::setActive(bool active)
{
    if (active == active_)
        return;
    active_ = active;
    update();
}

void ZoomPopoverSlider::paintEvent(QPaintEvent*)
{
    const AppColorScheme& colors = appThemeOf(this).colorScheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal y = boxHeight / 2.0;
    const qreal start = padding;
    // Value 0 puts the thumb at the left padding, 1 a full trackLength further, and 0.5 in the
    // middle of the track.
    const qreal thumbX = start + value_ * trackLength;
    const QColor active = active_ ? colors.primary : withOpacity(colors.onSurface, 0.38);
    const QColor inactive
        = active_ ? colors.secondaryContainer : withOpacity(colors.onSurface, 0.12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(inactive);
    painter.drawRoundedRect(QRectF(start, y - 2, trackLength, 4), 2, 2);
    painter.setBrush(active);
    painter.drawRoundedRect(QRectF(start, y - 3, thumbX - start, 6), 3, 3);
    if (hasFocus() || pressed_) {
        painter.setBrush(withOpacity(colors.primary, 0.12));
        painter.drawEllipse(QPointF(thumbX, y), 20, 20);
    }
    painter.setBrush(active);
    painter.drawEllipse(QPointF(thumbX, y), 10, 10);
}

void ZoomPopoverSlider::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    pressed_ = true;
    dragging_ = false;
    pressPos_ = lastPos_ = event->position();
    update();
}

void ZoomPopoverSlider::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (!pressed_)
        return;
    const QPointF pos = event->position();
    if (!dragging_) {
        if ((pos - pressPos_).manhattanLength() < QApplication::startDragDistance())
            return;
        dragging_ = true;
        // The distance covered before the threshold is left out of dx: after a press at x 50 and a
        // start at 61, a move to 64 reports 3, not 14.
        lastPos_ = pos;
        if (active_)
            emit dragStarted(pos.x(), event->modifiers());
        return;
    }
    const qreal dx = pos.x() - lastPos_.x();
    lastPos_ = pos;
    // An inactive slider still tracks the gesture, so lastPos_ stays current, but it sends
    // nothing.
    if (active_)
        emit dragUpdated(pos.y(), dx, event->modifiers());
}

void ZoomPopoverSlider::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (!pressed_ || event->button() != Qt::LeftButton)
        return;
    pressed_ = false;
    // dragging_ has to be read before it is reset below, because it tells a tap from the end of a
    // drag.
    if (!dragging_ && active_)
        emit tapped(event->position().x(), event->modifiers());
    dragging_ = false;
    update();
}

void ZoomPopoverSlider::keyPressEvent(QKeyEvent* event)
{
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
    // The halo around the thumb depends on hasFocus(), so a focus change needs a repaint.
    update();
    QWidget::focusInEvent(event);
}

void ZoomPopoverSlider::focusOutEvent(QFocusEvent* event)
{
    update();
    QWidget::focusOutEvent(event);
}

} // namespace veloran
