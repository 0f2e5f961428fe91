#pragma once

#include "app/app_export.h"

class QScrollArea;
class QWidget;

namespace veloran {

// Puts `content` in `scroll` with the surface behind both showing through. QScrollArea
// turns its content's background filling on when given it, which paints the window colour
// over the surface, so it is turned off afterwards.
VELORAN_APP_EXPORT void setTransparentScrollContent(QScrollArea* scroll, QWidget* content);

} // namespace veloran
