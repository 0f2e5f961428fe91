#include "app/bootstrap/embedded_web_view_play_videos.h"

namespace veloran {

namespace {
bool playVideosInFullScreen = false;
} // namespace

bool embeddedWebViewPlayVideosInFullScreen()
{
    return playVideosInFullScreen;
}

void setEmbeddedWebViewPlayVideosInFullScreen(bool playInFullScreen)
{
    playVideosInFullScreen = playInFullScreen;
}

} // namespace veloran
