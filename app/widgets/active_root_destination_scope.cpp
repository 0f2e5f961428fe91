/*
 * Gives widgets access to the index of the root destination on show without passing it down by
 * hand. attach() and maybeOf() go through one WidgetScope type, so both use the same tag. A change
 * of index is stored first and then announced by signal.
 */
#include "app/widgets/active_root_destination_scope.h"

#include "app/widgets/widget_scope.h"

namespace veloran {

namespace {
struct ActiveRootDestinationTag
{
    static constexpr const char* propertyName = "veloran.activeRootDestinationScope";
};
using Scope = WidgetScope<ActiveRootDestinationTag, ActiveRootDestinationScope>;
} // namespace

ActiveRootDestinationScope::ActiveRootDestinationScope(int activeDestinationIndex, QObject* parent)
    : QObject(parent)
    , m_activeDestinationIndex(activeDestinationIndex)
{ }

void ActiveRootDestinationScope::attach(QWidget* host, ActiveRootDestinationScope* scope)
{
    Scope::attach(host, scope);
}

ActiveRootDestinationScope* ActiveRootDestinationScope::maybeOf(const QWidget* context)
{
    return Scope::find(context);
}

void ActiveRootDestinationScope::setActiveDestinationIndex(int index)
{
    // Setting the current index again emits nothing. The new value is stored before the signal, so
    // a listener that reads activeDestinationIndex() gets it.
    if (index == m_activeDestinationIndex)
        return;
    m_activeDestinationIndex = index;
    emit activeDestinationIndexChanged(index);
}

} // namespace veloran
