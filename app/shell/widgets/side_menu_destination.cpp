/*
 * Turns an entry's selected and enabled state into colours and an icon for SideMenuRow::paintRow;
 * setSelected only stores the flag and requests a repaint, and paintEvent looks up the theme
 * afresh each time.
 */
#include "app/shell/widgets/side_menu_destination.h"

#include "app/widgets/app_theme.h"

#include <QPainter>

namespace veloran {

SideMenuDestination::SideMenuDestination(
    IconGlyph icon, IconGlyph selectedIcon, const QString& label, QWidget* parent)
    : SideMenuRow(label, TypeScale::labelLarge, parent)
    , m_icon(icon)
    , m_selectedIcon(selectedIcon)
{
    setObjectName(QStringLiteral("sideMenuDestination"));
}

void SideMenuDestination::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void SideMenuDestination::paintEvent(QPaintEvent*)
{
    const AppColorScheme& colors = appThemeOf(this).colorScheme;
    QPainter painter(this);
    Look look;
    if (m_selected)
        look.indicator = colors.secondaryContainer;
    look.ink = m_selected ? colors.onSecondaryContainer : colors.onSurface;
    // Being disabled outranks being selected here: a disabled selected entry gets the faded ink on
    // its icon and label, yet keeps the indicator and the filled icon.
    look.foreground = !isEnabled()
        ? withOpacity(colors.onSurface, 0.38)
        : (m_selected ? colors.onSecondaryContainer : colors.onSurfaceVariant);
    look.icon = m_selected ? m_selectedIcon : m_icon;
    look.fill = m_selected ? IconFill::filled : IconFill::outlined;
    paintRow(painter, look);
}

} // namespace veloran
