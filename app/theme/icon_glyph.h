#pragma once

#include "app/app_core_export.h"

#include <QColor>
#include <QFont>

namespace veloran {

// An icon of the outlined symbols icon font, named by its code point. A mirrored glyph is
// flipped in right-to-left text.
struct IconGlyph
{
    char32_t codePoint = 0;
    bool mirrored = false;

    bool operator==(const IconGlyph&) const = default;
};

// The plain (outlined) glyph, or the same glyph with its fill at 1 for a selected or "on"
// state.
enum class IconFill { outlined, filled };

// The family of the static font instance for `fill` (loaded on first use).
VELORAN_APP_CORE_EXPORT QString iconFontFamily(IconFill fill);
// The icon font at a size where one em, the icon's box, is `pixelSize` pixels.
VELORAN_APP_CORE_EXPORT QFont iconFont(IconFill fill, qreal pixelSize);

} // namespace veloran
