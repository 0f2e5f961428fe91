#pragma once

#include "platform/display_list.h"
#include "platform/platform_export.h"

namespace veloran {

// The displays as Qt's screens report them at the time of the call.
class VELORAN_PLATFORM_EXPORT ScreenDisplayList : public DisplayList
{
public:
    QList<DisplayInfo> displays() const override;
    std::optional<DisplayInfo> primaryDisplay() const override;
};

} // namespace veloran
