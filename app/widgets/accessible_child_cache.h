#pragma once

#include <QAccessible>
#include <QHash>

namespace veloran {

// The child interfaces of a widget's interface that stand for parts it paints (no widget of
// their own): each made when first asked for, kept by index, and freed with the cache.
class AccessibleChildCache
{
public:
    AccessibleChildCache() = default;
    AccessibleChildCache(const AccessibleChildCache&) = delete;
    AccessibleChildCache& operator=(const AccessibleChildCache&) = delete;
    ~AccessibleChildCache()
    {
        for (const QAccessible::Id id : std::as_const(m_children))
            QAccessible::deleteAccessibleInterface(id);
    }

    // The child at `index`, made by `make()` (a new interface) the first time.
    template<class Make> QAccessibleInterface* child(int index, Make make)
    {
        if (const auto it = m_children.constFind(index); it != m_children.constEnd())
            return QAccessible::accessibleInterface(*it);
        QAccessibleInterface* made = make();
        m_children.insert(index, QAccessible::registerAccessibleInterface(made));
        return made;
    }

    int indexOf(const QAccessibleInterface* child) const
    {
        for (auto it = m_children.constBegin(); it != m_children.constEnd(); ++it) {
            if (QAccessible::accessibleInterface(it.value()) == child)
                return it.key();
        }
        return -1;
    }

private:
    QHash<int, QAccessible::Id> m_children;
};

} // namespace veloran
