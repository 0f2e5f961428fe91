/*
 * Shows content made by a caller's function over a translucent black barrier; without a function
 * the route has no content.
 */
#include "app/navigation/dialog_route.h"

namespace veloran {

DialogRoute::DialogRoute(ContentBuilder builder, bool barrierDismissible)
    : OverlayRoute(QColor(0, 0, 0, 0x8A), barrierDismissible, transitionMs),
      builder_(std::move(builder))
{
}

QWidget* DialogRoute::buildContent(QWidget* parent)
{
    return builder_ ? builder_(this, parent) : nullptr;
}

} // namespace veloran
