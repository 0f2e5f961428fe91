#pragma once

#include "platform/widgets/platform_widgets_export.h"

class QWidget;

namespace veloran {

// Readies a top-level window to hold embedded web views later. The views draw through OpenGL,
// and Qt gives a widget window an OpenGL surface only if such a child exists when the window
// is created; a view added to a window made without one makes Qt destroy and create the
// native window again (a new window id, the keyboard focus lost). Call before the window is
// first shown. Does nothing where no OpenGL is available (there the views draw without it and
// the window is never made again).
VELORAN_PLATFORM_WIDGETS_EXPORT void prepareWindowForWebViews(QWidget* window);

} // namespace veloran
