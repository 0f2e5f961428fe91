/*
 * Turns a table of packed colours into a scheme with named fields and offers two helpers for
 * deriving further colours. The brightness picks the table, whose entries are then copied by
 * position; nothing is computed from the seed here.
 */
#include "app/theme/app_color_scheme.h"

#include <array>

namespace veloran {

AppColorScheme AppColorScheme::fromSeed(Brightness brightness)
{
    const QRgb* roles
        = brightness == Brightness::light ? detail::lightColorRoles : detail::darkColorRoles;
    AppColorScheme s;
    s.brightness = brightness;
    // Order is the only link between table and field: entry 0 becomes primary, entry 34
    // surfaceTint. Swapping two lines would swap two colours without any error.
    const std::array<QColor*, detail::colorRoleCount> fields = {
        &s.primary,
        &s.onPrimary,
        &s.primaryContainer,
        &s.onPrimaryContainer,
        &s.secondary,
        &s.onSecondary,
        &s.secondaryContainer,
        &s.onSecondaryContainer,
        &s.tertiary,
        &s.onTertiary,
        &s.tertiaryContainer,
        &s.onTertiaryContainer,
        &s.error,
        &s.onError,
        &s.errorContainer,
        &s.onErrorContainer,
        &s.surface,
        &s.onSurface,
        &s.surfaceVariant,
        &s.onSurfaceVariant,
        &s.surfaceDim,
        &s.surfaceBright,
        &s.surfaceContainerLowest,
        &s.surfaceContainerLow,
        &s.surfaceContainer,
        &s.surfaceContainerHigh,
        &s.surfaceContainerHighest,
        &s.outline,
        &s.outlineVariant,
        &s.shadow,
        &s.scrim,
        &s.inverseSurface,
        &s.inverseOnSurface,
        &s.inversePrimary,
        &s.surfaceTint,
    };
    for (std::size_t i = 0; i < fields.size(); ++i)
        *fields[i] = QColor::fromRgba(roles[i]);
    return s;
}

QColor withOpacity(const QColor& color, qreal opacity)
{
    QColor result = color;
    result.setAlphaF(float(opacity));
    return result;
}

QColor overlay(const QColor& base, const QColor& layer, qreal opacity)
{
    // Each channel is a linear mix: base 0.2 and layer 1.0 at opacity 0.1 give 0.28. The layer's
    // own alpha is ignored.
    const auto mix = [opacity](float a, float b) { return float(a * (1 - opacity) + b * opacity); };
    return QColor::fromRgbF(mix(base.redF(), layer.redF()), mix(base.greenF(), layer.greenF()),
        mix(base.blueF(), layer.blueF()), base.alphaF());
}

} // namespace veloran
