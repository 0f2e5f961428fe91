/*
 * Paints the quit row through SideMenuRow::paintRow with theme colours looked up at each paint,
 * leaving the look's indicator unset so that no background is filled unless the row is pressed or
 * hovered.
 */
#include "app/shell/widgets/side_menu_quit_row.h"

#include "app/widgets/app_theme.h"

#include <QPainter>

namespace veloran {

SideMenuQuitRow::SideMenuQuitRow(IconGlyph icon, const QString& label, QWidget* parent)
    : SideMenuRow(label, TypeScale::bodyLarge, parent)
    , m_icon(icon)
{
    setObjectName(QStringLiteral("sideMenuQuitRow"));
}

void SideMenuQuitRow::paintEvent(QPaintEvent*)
{
    const AppColorScheme& colors = appThemeOf(this).colorScheme;
    QPainter painter(this);
    Look look;
    look.ink = colors.onSurface;
    look.foreground = colors.onSurfaceVariant;
    look.icon = m_icon;
    paintRow(painter, look);
}

} // namespace veloran
