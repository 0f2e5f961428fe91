#pragma once

#include "app/app_export.h"
#include "app/common/settings_reset_target.h"
#include "app/settings/settings_resetter.h"
#include "app/widgets/settings_scope.h"

#include <optional>

class QWidget;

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

// The resetter over the controllers of the scopes above `context`; throws std::logic_error
// naming the first scope that is missing.
VELORAN_APP_EXPORT SettingsResetter settingsResetterOf(const QWidget* context);
// None when a scope is missing, for widgets that may stand outside the settings screens.
VELORAN_APP_EXPORT std::optional<SettingsResetter> maybeSettingsResetterOf(const QWidget* context);

} // namespace veloran
