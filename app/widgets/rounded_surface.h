#pragma once

#include <QColor>

class QWidget;

namespace veloran {

// Fills `widget` with `color` inside a rectangle with corners of `radius` pixels, antialiased:
// the surface of cards and dialog panels.
void paintRoundedSurface(QWidget* widget, qreal radius, const QColor& color);

} // namespace veloran
