/*
 * Reads the full-screen video setting from the application environment at each call.
 */
#include "app/web_pages/embedded_web_view_play_videos.h"

#include "app/common/application_environment.h"

namespace veloran {

bool embeddedWebViewPlayVideosInFullScreen()
{
    return ApplicationEnvironment::instance().playVideosInFullScreen();
}

} // namespace veloran
