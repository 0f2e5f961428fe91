#include "app/theme/theme_follower.h"

#include <QEvent>
#include <QWidget>

namespace veloran {

ThemeFollower::ThemeFollower(QWidget* widget, Apply apply)
    : QObject(widget)
    , widget_(widget)
    , apply_(std::move(apply))
{
    widget->installEventFilter(this);
    reapply();
}

void ThemeFollower::reapply()
{
    // What `apply` sets on the widget's own palette comes back as a palette change.
    if (applying_ || !apply_)
        return;
    applying_ = true;
    apply_(appThemeOf(widget_));
    applying_ = false;
}

bool ThemeFollower::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == widget_
        && (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange))
        reapply();
    return false;
}

ThemeFollower* followTheme(QWidget* widget, ThemeFollower::Apply apply)
{
    return new ThemeFollower(widget, std::move(apply));
}

} // namespace veloran
