#pragma once

#include "app/app_core_export.h"

#include <QString>

namespace veloran {

// Whether the embedded web pages play their videos full screen: false until start-up stores
// the user's setting once; every page made afterwards reads it.
VELORAN_APP_CORE_EXPORT bool embeddedWebViewPlayVideosInFullScreen();
VELORAN_APP_CORE_EXPORT void setEmbeddedWebViewPlayVideosInFullScreen(bool play);

// The script a page runs in a world of its own when videos play full screen: a video that
// starts playing asks for full screen (the user's click that started it allows that).
VELORAN_APP_CORE_EXPORT QString playVideosInFullScreenScript();

} // namespace veloran
