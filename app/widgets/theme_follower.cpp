#include "app/widgets/theme_follower.h"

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
    , m_widget(widget)
    , m_apply(std::move(apply))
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
    if (m_applying || !m_apply)
        return;
    m_applying = true;
    m_apply(appThemeOf(m_widget));
    m_applying = false;
}

bool ThemeFollower::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_widget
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
