#pragma once

#include "app/common/settings_reset_target.h"
#include "app/reader/pdf_navigation_settings_controller.h"
#include "app/widgets/settings_scope.h"

namespace veloran {

// The reader settings controller as the resetter sees it. The root application attaches it
// beside the reader's own settings scope.
class PdfNavigationSettingsResetScope
    : public SettingsControllerScope<PdfNavigationSettingsResetScope, SettingsResetTarget>
{
public:
    static constexpr const char* propertyName = "veloran.pdfNavigationSettingsResetScope";
    static constexpr const char* scopeName = "PdfNavigationSettingsScope";
};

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
