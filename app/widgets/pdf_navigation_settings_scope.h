#pragma once

#include "app/reader/pdf_navigation_settings_controller.h"
#include "app/widgets/settings_resetter_scope.h"
#include "app/widgets/settings_scope.h"

namespace veloran {

// Hands the reader settings to the first screen and everything in it (not to routes).
class PdfNavigationSettingsScope
    : public SettingsControllerScope<PdfNavigationSettingsScope, PdfNavigationSettingsController>
{
public:
    static constexpr const char* propertyName = "veloran.pdfNavigationSettingsScope";
    static constexpr const char* scopeName = "PdfNavigationSettingsScope";

    // Also offers the controller to the settings resetter from the same widget.
    static void attach(QWidget* host, PdfNavigationSettingsController* controller)
    {
        SettingsControllerScope::attach(host, controller);
        PdfNavigationSettingsResetScope::attach(host, controller);
    }
};

} // namespace veloran
