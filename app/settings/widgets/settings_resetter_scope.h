#pragma once

#include "app/app_export.h"
#include "app/reader/widgets/pdf_navigation_settings_scope.h"
#include "app/settings/settings_resetter.h"

#include <optional>

class QWidget;

namespace veloran {

// The resetter over the controllers of the scopes above `context`; throws std::logic_error
// naming the first scope that is missing.
VELORAN_APP_EXPORT SettingsResetter settingsResetterOf(const QWidget* context);
// None when a scope is missing, for widgets that may stand outside the settings screens.
VELORAN_APP_EXPORT std::optional<SettingsResetter> maybeSettingsResetterOf(const QWidget* context);

} // namespace veloran
