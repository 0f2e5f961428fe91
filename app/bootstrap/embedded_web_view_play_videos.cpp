/*
 * Answers from the run's environment, so the value is what start-up configured.
 */
#include "app/bootstrap/embedded_web_view_play_videos.h"

#include "app/services/application_environment.h"

namespace veloran {

bool embeddedWebViewPlayVideosInFullScreen()
{
    return ApplicationEnvironment::instance().playVideosInFullScreen();
}

} // namespace veloran
