#pragma once

#include "app/app_export.h"
#include "app/theme/icon_glyph.h"

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace veloran {

// Draws the glyph so that its em box fills the largest square centred in `rect`.
VELORAN_APP_EXPORT void paintIconGlyph(QPainter& painter, const QRectF& rect, IconGlyph glyph,
    IconFill fill, const QColor& color, Qt::LayoutDirection direction = Qt::LeftToRight);

// A QIcon that draws the glyph at any size: in `color`, and in `disabledColor` (or `color` at
// 38 % opacity when invalid) in the disabled mode.
VELORAN_APP_EXPORT QIcon glyphIcon(
    IconGlyph glyph, IconFill fill, const QColor& color, const QColor& disabledColor = QColor());

} // namespace veloran
