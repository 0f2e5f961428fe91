/*
 * Leaves making the dialog's content to the builder given by the caller; an empty builder yields
 * null content.
 */
#include "app/widgets/dialog_route.h"

namespace veloran {

DialogRoute::DialogRoute(ContentBuilder builder, bool barrierDismissible)
    : OverlayRoute(QColor(0, 0, 0, 0x8A), barrierDismissible, transitionMs)
    , m_builder(std::move(builder))
{ }

QWidget* DialogRoute::buildContent(QWidget* parent)
{
    return m_builder ? m_builder(this, parent) : nullptr;
}

} // namespace veloran
