/*
 * Decides between a centred panel and the whole window from the area's size, on every layout. The
 * fade is chosen only once, from the size given at construction, so a later resize changes the
 * shape but not the fade.
 */
#include "app/widgets/sized_dialog_route.h"

#include "app/widgets/sized_dialog_surface.h"

namespace veloran {

namespace {

bool fillsWindow(const QSize& area)
{
    return area.width() < SizedDialogRoute::fullScreenBelow
        || area.height() < SizedDialogRoute::fullScreenBelow;
}

} // namespace

SizedDialogPlacement placeSizedDialog(const QRect& area)
{
    if (fillsWindow(area.size()))
        return {area, true};
    // An area of 1000 × 700 leaves bounds of 920 × 652, so the dialog becomes 760 × 652.
    const QRect bounds = area.adjusted(40, 24, -40, -24);
    const QSize size(qMin(SizedDialogRoute::dialogWidth, bounds.width()),
        qMin(SizedDialogRoute::dialogHeight, bounds.height()));
    QRect rect(QPoint(0, 0), size);
    rect.moveCenter(area.center());
    return {rect, false};
}

SizedDialogRoute::SizedDialogRoute(const QSize& windowSize, SurfaceBuilder builder)
    : OverlayRoute(QColor(0, 0, 0, 0x8A), true, fillsWindow(windowSize) ? 0 : transitionMs)
    , m_builder(std::move(builder))
{ }

QWidget* SizedDialogRoute::buildContent(QWidget* parent)
{
    return m_builder ? m_builder(this, parent) : nullptr;
}

void SizedDialogRoute::layoutContent(QWidget* content, const QRect& area)
{
    const SizedDialogPlacement placement = placeSizedDialog(area);
    // The surface learns its shape before its geometry changes.
    if (auto* surface = qobject_cast<SizedDialogSurface*>(content))
        surface->placed(area.size(), placement.fullScreen);
    content->setGeometry(placement.rect);
}

} // namespace veloran
