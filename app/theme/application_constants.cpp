/*
 * Derives search text styles from the scheme passed in and keeps no state, so a style obtained
 * before a theme change has to be requested again.
 */
#include "app/theme/application_constants.h"

namespace veloran {

TextStyle ApplicationConstants::searchHintStyle(const AppColorScheme& scheme)
{
    TextStyle style;
    style.color = withOpacity(scheme.onSurface, scheme.brightness == Brightness::light ? 0.5 : 0.4);
    return style;
}

TextStyle ApplicationConstants::searchHighlightStyle(const AppColorScheme& scheme)
{
    TextStyle style;
    style.color = scheme.onSecondaryContainer;
    style.backgroundColor = scheme.secondaryContainer;
    style.fontWeight = 700;
    return style;
}

} // namespace veloran
