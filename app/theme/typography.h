#pragma once

#include "app/app_core_export.h"

#include <QFont>

namespace veloran {

// The text styles of the design's type scale (sizes in pixels).
enum class TypeScale {
    displaySmall,
    headlineMedium,
    headlineSmall,
    titleLarge,
    titleMedium,
    titleSmall,
    bodyLarge,
    bodyMedium,
    bodySmall,
    labelLarge,
    labelMedium,
    labelSmall,
};

// `base` with the size and weight of the type-scale entry.
VELORAN_APP_CORE_EXPORT QFont typeScaleFont(TypeScale scale, const QFont& base = QFont());

} // namespace veloran
