#pragma once

#include <QByteArray>
#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace veloran {

// Hands a value down the widget tree: attach it to a widget, and every descendant finds it
// by walking parentWidget(). Overlay routes are children of the window's overlay layer, so
// they see the values attached above that layer and none of the first screen's.
// `Tag` names the scope; the value is not owned.
template<class Tag, class T> class WidgetScope
{
public:
    static void attach(QWidget* host, T* value)
    {
        host->setProperty(propertyName(), QVariant::fromValue(static_cast<void*>(value)));
    }

    static void detach(QWidget* host) { host->setProperty(propertyName(), QVariant()); }

    // Null when no ancestor (or the widget itself) carries the scope.
    static T* find(const QWidget* from)
    {
        for (const QWidget* w = from; w; w = w->parentWidget()) {
            const QVariant value = w->property(propertyName());
            if (value.isValid())
                return static_cast<T*>(value.value<void*>());
        }
        return nullptr;
    }

private:
    static const char* propertyName() { return Tag::propertyName; }
};

} // namespace veloran
