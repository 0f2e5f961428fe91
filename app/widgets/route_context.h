#pragma once

#include "app/app_export.h"
#include "app/widgets/widget_scope.h"

namespace veloran {

// One route of a navigator (its base screen, a dialog, a popover) as the action dispatcher
// sees it. The navigator attaches one to each route's widget with RouteContextScope; action
// handlers inside a route answer only while it is the navigator's current (topmost) route.
// Handlers in no route always may answer.
class VELORAN_APP_EXPORT RouteContext
{
public:
    virtual ~RouteContext() = default;
    virtual bool isCurrentRoute() const = 0;
};

struct RouteContextTag
{
    static constexpr const char* propertyName = "veloran.RouteContext";
};

// The nearest route above a widget: `RouteContextScope::find(widget)`, null when in no route.
using RouteContextScope = WidgetScope<RouteContextTag, RouteContext>;

} // namespace veloran
