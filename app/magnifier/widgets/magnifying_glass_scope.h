#pragma once

#include "app/app_export.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <optional>

namespace veloran {

// Names the magnifiable area of the window: the shell makes one and hands it down through
// MagnifyingGlassScope; the Resources hub binds its content panel to it.
class VELORAN_APP_EXPORT MagnifyingGlassAreaKey : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    void bind(QWidget* area);
    QWidget* area() const { return m_area; }

signals:
    // Another widget is bound.
    void changed();

private:
    QPointer<QWidget> m_area;
};

// The area key attached to a widget for its descendants.
class VELORAN_APP_EXPORT MagnifyingGlassScope
{
public:
    static constexpr const char* propertyName = "veloranMagnifyingGlassScope";

    static void attach(QWidget* host, MagnifyingGlassAreaKey* key);
    // The key of the nearest scope above `context` (or on it); null without one.
    static MagnifyingGlassAreaKey* areaKeyOf(const QWidget* context);
    // The area's rectangle in `relativeTo`'s coordinates: none when nothing is bound, the
    // area is not shown, has no size yet or lies in another window.
    static std::optional<QRectF> areaRect(
        const MagnifyingGlassAreaKey* key, const QWidget* relativeTo);
};

} // namespace veloran
