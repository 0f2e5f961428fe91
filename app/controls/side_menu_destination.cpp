/*
 * Paints one selectable row of the side menu. The constructor hands the label and its type scale
 * to the shared row base, setSelected flips the state and asks for a repaint, and paintEvent turns
 * state and theme into a Look that the base's paintRow draws.
 */
#include "app/controls/side_menu_destination.h"

#include "app/theme/app_theme.h"

#include <QPainter>

namespace veloran {

SideMenuDestination::SideMenuDestination(
    IconGlyph icon, IconGlyph selectedIcon, const QString& label, QWidget* parent)
    : SideMenuRow(label, TypeScale::labelLarge, parent)
    , icon_(icon)
    , selectedIcon_(selectedIcon)
{
    setObjectName(QStringLiteral("sideMenuDestination"));
}

void SideMenuDestination::setSelected(bool selected)
{
    if (selected_ == selected)
        return;
    selected_ = selected;
    update();
}

void SideMenuDestination::paintEvent(QPaintEvent*)
{
    const AppColorScheme& colors = appThemeOf(this).colorScheme;
    QPainter painter(this);
    Look look;
    if (selected_)
        look.indicator = colors.secondaryContainer;
    look.ink = selected_ ? colors.onSecondaryContainer : colors.onSurface;
    // Disabled wins over selected for the foreground, while the icon and the indicator still
    // follow the selection.
    look.foreground = !isEnabled()
        ? withOpacity(colors.onSurface, 0.38)
        : (selected_ ? colors.onSecondaryContainer : colors.onSurfaceVariant);
    look.icon = selected_ ? selectedIcon_ : icon_;
    look.fill = selected_ ? IconFill::filled : IconFill::outlined;
    paintRow(painter, look);
}

} // namespace veloran
