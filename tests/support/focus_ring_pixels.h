#pragma once

// Counts the pixels of the keyboard's focus ring around a control, as the window shows them.

#include "app/widgets/app_theme.h"

#include <QImage>
#include <QWidget>
#include <cstdlib>

namespace veloran::test {

// The pixels in the window's picture that have the ring's colour (the theme's secondary) in a
// band 4 px wide on either side of `control`'s edge (or of `area`, in the control's
// coordinates). A ring drawn just outside or just inside the edge lies in it.
inline int focusRingPixels(QWidget* control, QRect area = {})
{
    QWidget* window = control->window();
    if (area.isNull())
        area = control->rect();
    const QRect inWindow(control->mapTo(window, area.topLeft()), area.size());
    const QImage shot = window->grab().toImage();
    const QColor ring = appThemeOf(control).colorScheme.secondary;
    const QRect outer = inWindow.adjusted(-4, -4, 4, 4).intersected(shot.rect());
    const QRect inner = inWindow.adjusted(4, 4, -4, -4);
    int count = 0;
    for (int y = outer.top(); y <= outer.bottom(); ++y) {
        for (int x = outer.left(); x <= outer.right(); ++x) {
            if (inner.contains(x, y))
                continue;
            const QColor c = shot.pixelColor(x, y);
            if (std::abs(c.red() - ring.red()) <= 12 && std::abs(c.green() - ring.green()) <= 12
                && std::abs(c.blue() - ring.blue()) <= 12)
                ++count;
        }
    }
    return count;
}

} // namespace veloran::test
