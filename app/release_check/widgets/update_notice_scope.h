#pragma once

#include "app/app_export.h"
#include "app/release_check/update_notice_controller.h"
#include "app/widgets/widget_scope.h"

namespace veloran {

struct UpdateNoticeScopeTag
{
    static constexpr const char* propertyName = "veloran.updateNoticeScope";
};

// Hands the controller down to every screen and dialog below the widget it is attached to.
class VELORAN_APP_EXPORT UpdateNoticeScope
{
public:
    static void attach(QWidget* host, UpdateNoticeController* controller)
    {
        WidgetScope<UpdateNoticeScopeTag, UpdateNoticeController>::attach(host, controller);
    }
    static UpdateNoticeController* maybeOf(const QWidget* context)
    {
        return WidgetScope<UpdateNoticeScopeTag, UpdateNoticeController>::find(context);
    }
    // Throws std::logic_error naming the missing scope.
    static UpdateNoticeController& of(const QWidget* context);
};

} // namespace veloran
