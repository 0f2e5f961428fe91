#pragma once

#include "app/app_export.h"

namespace veloran {

// Whether web pages created from now on play their videos full screen: the setting's value
// at start-up, written once by the start-up sequence and read for every web view made later
// (a change in Settings applies to the next run). GUI thread.
VELORAN_APP_EXPORT bool embeddedWebViewPlayVideosInFullScreen();
VELORAN_APP_EXPORT void setEmbeddedWebViewPlayVideosInFullScreen(bool playInFullScreen);

} // namespace veloran
