#pragma once

#include "platform/platform_export.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <optional>

namespace veloran {

// One display (named DisplayInfo because X11 headers own the global name Display). Rectangles are
// in logical (device-independent) pixels in the desktop's coordinate space, the same space as
// WindowControl's bounds; y grows downwards.
struct DisplayInfo
{
    QString name;
    QRectF bounds;
    // The part of the display a window may use (without panels and docks).
    QRectF visibleBounds;
    double devicePixelRatio = 1.0;

    friend bool operator==(const DisplayInfo&, const DisplayInfo&) = default;
};

class VELORAN_PLATFORM_EXPORT DisplayList
{
public:
    virtual ~DisplayList() = default;

    // Every display, the primary first.
    virtual QList<DisplayInfo> displays() const = 0;
    virtual std::optional<DisplayInfo> primaryDisplay() const = 0;
};

} // namespace veloran
