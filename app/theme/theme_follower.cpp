#include "app/theme/theme_follower.h"

#include <QEvent>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace veloran {

namespace {

QList<QPointer<ThemeFollower>>& followers()
{
    static QList<QPointer<ThemeFollower>> list;
    return list;
}

} // namespace

ThemeFollower::ThemeFollower(QWidget* widget, Apply apply)
    : QObject(widget)
    , widget_(widget)
    , apply_(std::move(apply))
{
    widget->installEventFilter(this);
    followers().removeAll(nullptr);
    followers().append(this);
    reapply();
}

void announceAppThemeChange()
{
    followers().removeAll(nullptr);
    // A follower may build widgets with followers of their own: walk a copy.
    const QList<QPointer<ThemeFollower>> current = followers();
    for (const QPointer<ThemeFollower>& follower : current) {
        if (follower)
            follower->reapply();
    }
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
        && (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange
            || event->type() == QEvent::Show))
        reapply();
    return false;
}

ThemeFollower* followTheme(QWidget* widget, ThemeFollower::Apply apply)
{
    return new ThemeFollower(widget, std::move(apply));
}

} // namespace veloran
