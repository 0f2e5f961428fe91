#pragma once

#include "app/app_core_export.h"

namespace veloran {

// Whether web pages created from now on play their videos full screen: the setting's value
// at start-up, handed to the run's environment once by the start-up sequence and read for
// every web view made later (a change in Settings applies to the next run). GUI thread.
VELORAN_APP_CORE_EXPORT bool embeddedWebViewPlayVideosInFullScreen();

} // namespace veloran
