#pragma once

#include "app/app_export.h"
#include "app/theme/app_color_scheme.h"
#include "app/theme/text_style.h"

#include <QPalette>
#include <QString>
#include <optional>

class QWidget;

namespace veloran {

// The application theme of one brightness: the colour scheme, the palette and style sheet the
// widgets are drawn with, and the few component settings the application changes.
struct VELORAN_APP_EXPORT AppTheme
{
    AppColorScheme colorScheme;
    // Hint text of every text field.
    TextStyle inputHintStyle;
    // Tooltips: wait before showing, and how long one stays up (none: the toolkit's own).
    std::optional<int> tooltipWaitDurationMs;
    std::optional<int> tooltipShowDurationMs;
    QPalette palette;
    QString styleSheet;

    Brightness brightness() const { return colorScheme.brightness; }
    // Background of selected text and of the current search result.
    QColor selectionColor() const;
    // Foreground of disabled controls.
    QColor disabledColor() const;
};

VELORAN_APP_EXPORT AppTheme buildAppTheme(Brightness brightness);

// Popover panels: the high surface-container colour, bordered with black (light) or white
// (dark) at 40 % opacity.
VELORAN_APP_EXPORT QColor popoverBackgroundColor(const AppTheme& theme);
VELORAN_APP_EXPORT QColor popoverBorderColor(const AppTheme& theme);

// The theme in force for `widget`: the one attached to its nearest ancestor, else the light
// theme.
VELORAN_APP_EXPORT const AppTheme& appThemeOf(const QWidget* widget);
// Attaches `theme` (not owned) to `host` for its descendants; null detaches.
VELORAN_APP_EXPORT void attachAppTheme(QWidget* host, const AppTheme* theme);

} // namespace veloran
