/*
 * Opens its own QPainter on the widget, so it must run inside that widget's paint event with no
 * other painter active on it.
 */
#include "app/widgets/rounded_surface.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace veloran {

void paintRoundedSurface(QWidget* widget, qreal radius, const QColor& color)
{
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(widget->rect()), radius, radius);
    painter.fillPath(path, color);
}

} // namespace veloran
