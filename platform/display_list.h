#pragma once

#include "platform/platform_export.h"

#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

namespace veloran {

// One display. Rectangles are in logical (device-independent) pixels in the desktop's
// coordinate space, the same space as WindowControl's bounds; y grows downwards.
struct Display
{
    QString name;
    QRectF bounds;
    // The part of the display a window may use (without panels and docks).
    QRectF visibleBounds;
    double devicePixelRatio = 1.0;

    friend bool operator==(const Display&, const Display&) = default;
};

class VELORAN_PLATFORM_EXPORT DisplayList
{
public:
    virtual ~DisplayList() = default;

    // Every display, the primary first.
    virtual QList<Display> displays() const = 0;
    virtual std::optional<Display> primaryDisplay() const = 0;
};

} // namespace veloran
