#pragma once

#include "app/app_export.h"
#include "app/shell/widgets/side_menu_row.h"

namespace veloran {

// The side menu's last row: an action rather than a destination, never selected. A stadium
// ink reaction, the icon and the label in the on-surface-variant colour.
class VELORAN_APP_EXPORT SideMenuQuitRow : public SideMenuRow
{
    Q_OBJECT

public:
    SideMenuQuitRow(IconGlyph icon, const QString& label, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    IconGlyph m_icon;
};

} // namespace veloran
