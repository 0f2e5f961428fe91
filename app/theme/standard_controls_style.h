#pragma once

#include "app/app_core_export.h"
#include "app/theme/app_color_scheme.h"

#include <QString>

namespace veloran {

// The application style sheet's rules for the toolkit's standard controls (scroll bars, combo
// box lists, push buttons without a button style, line and text edits, menus, progress bars,
// item views): the theme's colours, shapes and state layers for hover, focus, pressed and
// disabled. Combo and spin boxes, which a style sheet cannot give a drawn arrow, are drawn
// by AppStyle in the same colours. Controls with a style of their own (frameless fields inside
// the application's pills, buttons with a buttonStyle) keep it.
VELORAN_APP_CORE_EXPORT QString standardControlsStyleSheet(const AppColorScheme& scheme);

} // namespace veloran
