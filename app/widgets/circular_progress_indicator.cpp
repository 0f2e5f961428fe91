/*
 * Turns an arc by looping an animation from 0 to 1 and reading its current value when painting.
 * Showing starts the animation and hiding stops it. Value changes pass a throttle that may drop a
 * repaint, which costs no accuracy, as the next one reads the current angle.
 */
#include "app/widgets/circular_progress_indicator.h"

#include "app/widgets/app_theme.h"

#include <QPainter>

namespace veloran {

CircularProgressIndicator::CircularProgressIndicator(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("loadingIndicator"));
    setFixedSize(40, 40);
    m_turn.setStartValue(0.0);
    m_turn.setEndValue(1.0);
    m_turn.setDuration(1000);
    m_turn.setLoopCount(-1);
    connect(&m_turn, &QVariantAnimation::valueChanged, this, &CircularProgressIndicator::step);
}

void CircularProgressIndicator::step()
{
    // The clock is invalid until its first start, so the first tick repaints at once.
    if (m_sinceRepaint.isValid() && m_sinceRepaint.elapsed() < m_frameInterval.count())
        return;
    m_sinceRepaint.start();
    update();
}

void CircularProgressIndicator::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_turn.start();
}

void CircularProgressIndicator::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_turn.stop();
}

void CircularProgressIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(appThemeOf(this).colorScheme.primary, 4, Qt::SolidLine, Qt::RoundCap));
    const double t = m_turn.currentValue().toDouble();
    // Arc angles count sixteenths of a degree and negative ones run clockwise: t = 0.25 gives
    // -1440, a quarter turn.
    const int start = int(-t * 360 * 16);
    painter.drawArc(QRectF(rect()).adjusted(4, 4, -4, -4), start, 270 * 16);
}

} // namespace veloran
