#pragma once

#include "app/app_export.h"
#include "app/widgets/app_style.h"

#include <QObject>
#include <QRect>

namespace veloran {

// Where a tooltip of the frame `tip`, shown below `pointer`, goes so that it lies inside `area`
// (the window, in global coordinates): moved left from the right edge, above the pointer when
// it does not fit below it.
VELORAN_APP_EXPORT QRect placeTooltipInside(
    const QRect& tip, const QRect& area, const QPoint& pointer);

// Shows every tooltip for the show duration of the theme of its widget (the toolkit's own
// duration grows with the text), whole and inside the widget's window. Install on the
// application.
class VELORAN_APP_EXPORT TooltipTimingFilter : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace veloran
