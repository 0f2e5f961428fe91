#include "app/zoom/widgets/zoom_popover_slider.h"

#include "app/widgets/app_theme.h"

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
    const qreal thumbX = start + m_value * trackLength;
    const QColor active = m_active ? colors.primary : withOpacity(colors.onSurface, 0.38);
    const QColor inactive
        = m_active ? colors.secondaryContainer : withOpacity(colors.onSurface, 0.12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(inactive);
    painter.drawRoundedRect(QRectF(start, y - 2, trackLength, 4), 2, 2);
    painter.setBrush(active);
    painter.drawRoundedRect(QRectF(start, y - 3, thumbX - start, 6), 3, 3);
    if (hasFocus() || m_pressed) {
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
        if ((pos - m_pressPos).manhattanLength() < QApplication::startDragDistance())
            return;
        m_dragging = true;
        m_lastPos = pos;
        if (m_active)
            emit dragStarted(pos.x(), event->modifiers());
        return;
    }
    const qreal dx = pos.x() - m_lastPos.x();
    m_lastPos = pos;
    if (m_active)
        emit dragUpdated(pos.y(), dx, event->modifiers());
}

void ZoomPopoverSlider::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (!m_pressed || event->button() != Qt::LeftButton)
        return;
    m_pressed = false;
    if (!m_dragging && m_active)
        emit tapped(event->position().x(), event->modifiers());
    m_dragging = false;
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
    update();
    QWidget::focusInEvent(event);
}

void ZoomPopoverSlider::focusOutEvent(QFocusEvent* event)
{
    update();
    QWidget::focusOutEvent(event);
}

} // namespace veloran
