#include "app/web_pages/embedded_web_view_full_screen.h"

namespace veloran {

namespace {

bool playVideosInFullScreen = false;

} // namespace

bool embeddedWebViewPlayVideosInFullScreen()
{
    return playVideosInFullScreen;
}

void setEmbeddedWebViewPlayVideosInFullScreen(bool play)
{
    playVideosInFullScreen = play;
}

QString playVideosInFullScreenScript()
{
    // Capturing, since "play" does not bubble. A page that refuses (no user action) stays as
    // it is.
    return QStringLiteral(R"((function () {
  document.addEventListener('play', function (event) {
    var video = event.target;
    if (!(video instanceof HTMLVideoElement) || document.fullscreenElement)
      return;
    try {
      var asked = video.requestFullscreen();
      if (asked && asked.catch)
        asked.catch(function () {});
    } catch (error) {}
  }, true);
})();)");
}

} // namespace veloran
