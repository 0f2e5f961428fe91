#include "app/widgets/tooltip_timing.h"

#include "app/widgets/app_theme.h"

#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

namespace veloran {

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
    return true;
}

} // namespace veloran
