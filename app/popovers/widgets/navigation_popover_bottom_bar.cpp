#include "app/popovers/widgets/navigation_popover_bottom_bar.h"

#include "app/widgets/app_theme.h"

#include <QHBoxLayout>
#include <QPainter>

namespace veloran {

NavigationPopoverBottomBar::NavigationPopoverBottomBar(
    AppActionCallbacks actions, const QList<QWidget*>& children, QWidget* parent)
    : QWidget(parent)
    , m_handlers(new AppActionHandlers(this, std::move(actions), true, false))
{
    setObjectName(QStringLiteral("navigationPopoverBottomBar"));
    setFixedHeight(barHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    for (QWidget* child : children)
        row->addWidget(child);
    row->addStretch(1);
}

void NavigationPopoverBottomBar::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), popoverBackgroundColor(appThemeOf(this)));
}

NavigationPopoverButtonGroup::NavigationPopoverButtonGroup(
    const QList<QWidget*>& children, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    for (QWidget* child : children)
        row->addWidget(child);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

QWidget* navigationPopoverBarGap(int width)
{
    auto* spacer = new QWidget;
    spacer->setFixedSize(width, 1);
    return spacer;
}

} // namespace veloran
