#pragma once

#include "app/app_export.h"
#include "app/shell/widgets/side_menu_destination.h"

class QPainter;

namespace veloran {

// A side-menu destination of an unfinished tool page: drawn as usual, with the faint "TO DO"
// ribbon across its top-end corner. The shell creates every such entry disabled.
class VELORAN_APP_EXPORT ToDoNavigationDrawerDestination : public SideMenuDestination
{
    Q_OBJECT

public:
    static const QString ribbonMessage;

    using SideMenuDestination::SideMenuDestination;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Draws the "TO DO" ribbon diagonally across the top-end corner of `area`, clipped to it and
// at 45 % opacity.
VELORAN_APP_EXPORT void paintToDoRibbon(
    QPainter& painter, const QRectF& area, Qt::LayoutDirection direction);

} // namespace veloran
