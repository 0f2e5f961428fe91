#pragma once

#include "app/app_core_export.h"

#include <QObject>
#include <utility>

namespace veloran {

// The signal half of ValueNotifier, so that listeners can connect without knowing the type.
class VELORAN_APP_CORE_EXPORT ValueNotifierBase : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void changed();
};

// One value that tells its listeners when it changes. Setting an equal value is silent.
template<class T> class ValueNotifier : public ValueNotifierBase
{
public:
    explicit ValueNotifier(T value = T {}, QObject* parent = nullptr)
        : ValueNotifierBase(parent)
        , m_value(std::move(value))
    { }

    const T& value() const { return m_value; }

    void setValue(T value)
    {
        if (value == m_value)
            return;
        m_value = std::move(value);
        emit changed();
    }

private:
    T m_value;
};

} // namespace veloran
