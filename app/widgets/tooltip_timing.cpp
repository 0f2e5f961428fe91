#include "app/widgets/tooltip_timing.h"

#include "app/widgets/app_theme.h"

#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

namespace veloran {

namespace {

// The toolkit's tooltip window while it shows.
QWidget* shownTooltip()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("qtooltip_label") && widget->isVisible())
            return widget;
    }
    return nullptr;
}

} // namespace

QRect placeTooltipInside(const QRect& tip, const QRect& area, const QPoint& pointer)
{
    QRect placed = tip;
    if (placed.right() > area.right())
        placed.moveRight(area.right());
    if (placed.left() < area.left())
        placed.moveLeft(area.left());
    // Below the pointer does not fit: above it.
    if (placed.bottom() > area.bottom())
        placed.moveBottom(pointer.y() - 4);
    if (placed.top() < area.top())
        placed.moveTop(area.top());
    return placed;
}

bool TooltipTimingFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    const std::optional<int> showMs = appThemeOf(widget).tooltipShowDurationMs;
    if (!showMs || *showMs <= 0 || widget->toolTip().isEmpty())
        return QObject::eventFilter(watched, event);
    auto* help = static_cast<QHelpEvent*>(event);
    QToolTip::showText(help->globalPos(), widget->toolTip(), widget, QRect(), *showMs);
    // The toolkit keeps a tooltip on the screen; keep it inside the window's client area,
    // whole (a tooltip's frame geometry is not to be trusted under a window manager).
    if (QWidget* tip = shownTooltip()) {
        tip->adjustSize();
        const QWidget* window = widget->window();
        const QRect area(window->mapToGlobal(QPoint(0, 0)), window->size());
        const QRect placed = placeTooltipInside(tip->geometry(), area, help->globalPos());
        tip->move(placed.topLeft());
    }
    return true;
}

} // namespace veloran
