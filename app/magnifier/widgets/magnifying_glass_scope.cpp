/*
 * Holds the link between a magnifiable widget and the key its users look up, and measures that
 * widget relative to another. Attaching and finding the key are left to the WidgetScope template.
 */
#include "app/magnifier/widgets/magnifying_glass_scope.h"

#include "app/widgets/widget_scope.h"

namespace veloran {

namespace {
using Scope = WidgetScope<MagnifyingGlassScope, MagnifyingGlassAreaKey>;
} // namespace

// Null unbinds. The pointer also turns null when the widget is destroyed, but changed() is not
// emitted then.
void MagnifyingGlassAreaKey::bind(QWidget* area)
{
    if (m_area == area)
        return;
    m_area = area;
    emit changed();
}

void MagnifyingGlassScope::attach(QWidget* host, MagnifyingGlassAreaKey* key)
{
    Scope::attach(host, key);
}

MagnifyingGlassAreaKey* MagnifyingGlassScope::areaKeyOf(const QWidget* context)
{
    return Scope::find(context);
}

std::optional<QRectF> MagnifyingGlassScope::areaRect(
    const MagnifyingGlassAreaKey* key, const QWidget* relativeTo)
{
    QWidget* area = key ? key->area() : nullptr;
    if (!area || !relativeTo || !area->isVisible() || area->size().isEmpty()
        || area->window() != relativeTo->window())
        return std::nullopt;
    // Both origins are taken in the shared window and subtracted, so neither widget need contain
    // the other: (200, 80) against (50, 30) gives (150, 50).
    const QPoint topLeft = area->mapTo(area->window(), QPoint(0, 0))
        - relativeTo->mapTo(relativeTo->window(), QPoint(0, 0));
    return QRectF(QPointF(topLeft), QSizeF(area->size()));
}

} // namespace veloran
