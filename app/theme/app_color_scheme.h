#pragma once

#include "app/app_core_export.h"
#include "app/theme/brightness.h"

#include <QColor>
#include <QRgb>
#include <cstddef>

namespace veloran {

namespace detail {
inline constexpr std::size_t colorRoleCount = 35;
// The generated role tables (color_scheme_tables.cpp), in the order of AppColorScheme's fields.
extern const QRgb lightColorRoles[colorRoleCount];
extern const QRgb darkColorRoles[colorRoleCount];
} // namespace detail

// The colour roles of one brightness of the application's seed-generated scheme.
struct VELORAN_APP_CORE_EXPORT AppColorScheme
{
    Brightness brightness = Brightness::light;

    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor surface, onSurface, surfaceVariant, onSurfaceVariant;
    QColor surfaceDim, surfaceBright, surfaceContainerLowest, surfaceContainerLow;
    QColor surfaceContainer, surfaceContainerHigh, surfaceContainerHighest;
    QColor outline, outlineVariant, shadow, scrim;
    QColor inverseSurface, inverseOnSurface, inversePrimary, surfaceTint;

    static AppColorScheme fromSeed(Brightness brightness);
};

// The application's seed colour (opaque).
inline constexpr QRgb appSeedColor = 0xFFC9A84C;

// A copy of `color` with its opacity set to `opacity` (0..1).
VELORAN_APP_CORE_EXPORT QColor withOpacity(const QColor& color, qreal opacity);
// `base` with `layer` laid over it at `opacity` (a state layer); the result is opaque when
// `base` is.
VELORAN_APP_CORE_EXPORT QColor overlay(const QColor& base, const QColor& layer, qreal opacity);

} // namespace veloran
