#pragma once

#include "app/app_export.h"
#include "app/shell/widgets/side_menu_row.h"

namespace veloran {

// One destination of the side menu: the icon, 12 of space and the label, on a stadium
// indicator while selected. The selected icon is drawn filled.
class VELORAN_APP_EXPORT SideMenuDestination : public SideMenuRow
{
    Q_OBJECT

public:
    SideMenuDestination(
        IconGlyph icon, IconGlyph selectedIcon, const QString& label, QWidget* parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    IconGlyph m_icon;
    IconGlyph m_selectedIcon;
    bool m_selected = false;
};

} // namespace veloran
