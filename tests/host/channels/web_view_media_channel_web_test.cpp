/*
 * Drives the media channel against real web pages that play generated audio, and checks both its
 * answer and the state of the page. The fixture connects the channel to one end of a messenger
 * pair and the tests call it from the other, naming the view by its identifier. Each playback test
 * first waits until the page really plays, because a pause proves nothing about a player that
 * never started. The cases go from refused calls through a player in the page and one in a
 * sandboxed frame to a page too busy to answer.
 */
#include "host/channels/web_view_channel_test_support.h"
#include "host/channels/web_view_media_channel.h"
#include "support/wait.h"

#include <QWebEngineSettings>

using namespace veloran;
using namespace veloran::test;

namespace {

// A second of silence that loops, playing from the start, and a video element that never
// plays.
const QString mediaPage = QStringLiteral(R"HTML(<html><body>
<video id="still"></video>
<script>
function silence() {
  var samples = 8000, bytes = new Uint8Array(44 + samples), view = new DataView(bytes.buffer);
  function text(at, s) { for (var i = 0; i < s.length; i++) bytes[at + i] = s.charCodeAt(i); }
  text(0, 'RIFF'); view.setUint32(4, 36 + samples, true); text(8, 'WAVEfmt ');
  view.setUint32(16, 16, true); view.setUint16(20, 1, true); view.setUint16(22, 1, true);
  view.setUint32(24, 8000, true); view.setUint32(28, 8000, true); view.setUint16(32, 1, true);
  view.setUint16(34, 8, true); text(36, 'data'); view.setUint32(40, samples, true);
  bytes.fill(128, 44);
  return URL.createObjectURL(new Blob([bytes], {type: 'audio/wav'}));
}
var audio = new Audio(silence());
audio.loop = true;
document.body.appendChild(audio);
audio.play();
</script></body></html>)HTML");

// Members are built in the order they are declared and destroyed in reverse. The channel therefore
// goes before the messenger it is registered with and before the window that owns the view.
class WebViewMediaChannelTest : public ::testing::Test
{
protected:
    WebViewMediaChannelTest()
    {
        channel.registerWith(ends.hostEnd());
        view = views.addView();
        // No test here clicks in the page, so with the gesture requirement left on, the engine
        // could hold back the script's call to audio.play().
        view->page()->settings()->setAttribute(
            QWebEngineSettings::PlaybackRequiresUserGesture, false);
    }

    WebViewWindow views;
    HostChannelEnds ends {WebViewMediaChannel::channelName};
    WebViewMediaChannel channel {views.lookup()};
    QWebEngineView* view = nullptr;
};

} // namespace

TEST_F(WebViewMediaChannelTest, BadArguments)
{
    struct Case
    {
        const char* name;
        QString method;
        QCborValue arguments;
        MethodResult::Kind kind;
    };
    const Case cases[] = {
        {"unknown method", QStringLiteral("resume"), idArguments(views.idOf(view)),
            MethodResult::Kind::NotImplemented},
        {"no arguments", QStringLiteral("pauseAllMedia"), QCborValue(), MethodResult::Kind::Error},
        {"unknown view", QStringLiteral("pauseAllMedia"), idArguments(9999),
            MethodResult::Kind::Error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MethodResult result = ends.call(c.method, c.arguments);
        EXPECT_EQ(result.kind(), c.kind);
        if (c.kind == MethodResult::Kind::Error) {
            EXPECT_EQ(result.errorCode(), QStringLiteral("WEBVIEW_NOT_FOUND"));
            EXPECT_EQ(
                result.errorMessage(), QStringLiteral("No webview for the given identifier."));
        }
    }
    // No refused call may mute the page as a side effect, not even the unknown method, which names
    // a real view.
    EXPECT_FALSE(view->page()->isAudioMuted());
}

TEST_F(WebViewMediaChannelTest, PausesThePageAndMutesItUntilShownAgain)
{
    ASSERT_TRUE(WebViewWindow::loadHtml(view, mediaPage));
    // Asks for currentTime above 0 as well as not paused, because an audio element stops reporting
    // paused as soon as play() is called, before any sound has been played.
    ASSERT_TRUE(waitFor(
        [&] {
            return WebViewWindow::evaluate(
                view, QStringLiteral("!audio.paused && audio.currentTime > 0"))
                .toBool();
        },
        15000))
        << "the page's audio never played";

    const MethodResult result
        = ends.call(QStringLiteral("pauseAllMedia"), idArguments(views.idOf(view)));
    ASSERT_TRUE(result.isSuccess()) << result.describe().toStdString();
    EXPECT_EQ(result.value().toString(), QStringLiteral("paused"));
    EXPECT_TRUE(WebViewWindow::evaluate(view, QStringLiteral("audio.paused")).toBool());
    EXPECT_TRUE(view->page()->isAudioMuted());

    // Hidden, it stays muted; shown again, it may be heard.
    view->hide();
    // Muting has to outlast hiding; it is the later show that lifts it, with no further call to
    // the channel.
    EXPECT_TRUE(view->page()->isAudioMuted());
    view->show();
    EXPECT_FALSE(view->page()->isAudioMuted());
}

namespace {

// A tone (audible, unlike silence) that loops; `frame` plays it in a sandboxed frame, which
// the top document cannot reach, and tells the top document what it plays.
QString tonePage(bool inFrame)
{
    // One second of sound: 8000 one-byte samples at 8000 a second. Unsigned 8-bit audio rests at
    // 128, so a swing of 100 keeps the samples between 28 and 228, within a byte.
    const QString tone = QStringLiteral(R"JS(
function tone() {
  var rate = 8000, samples = rate, bytes = new Uint8Array(44 + samples);
  var view = new DataView(bytes.buffer);
  function text(at, s) { for (var i = 0; i < s.length; i++) bytes[at + i] = s.charCodeAt(i); }
  text(0, 'RIFF'); view.setUint32(4, 36 + samples, true); text(8, 'WAVEfmt ');
  view.setUint32(16, 16, true); view.setUint16(20, 1, true); view.setUint16(22, 1, true);
  view.setUint32(24, rate, true); view.setUint32(28, rate, true); view.setUint16(32, 1, true);
  view.setUint16(34, 8, true); text(36, 'data'); view.setUint32(40, samples, true);
  for (var i = 0; i < samples; i++) bytes[44 + i] = 128 + Math.round(100 * Math.sin(i / 4));
  return URL.createObjectURL(new Blob([bytes], {type: 'audio/wav'}));
}
var audio = new Audio(tone());
audio.loop = true;
audio.play();
)JS");
    if (!inFrame)
        return QStringLiteral("<html><body><script>") + tone
            + QStringLiteral("</script></body></html>");
    // The frame is sandboxed without allow-same-origin, so the top document cannot read its audio
    // element. The frame posts its state every 50 ms instead, and the top document keeps the
    // latest message in `played`.
    QString frame = QStringLiteral("<script>") + tone
        + QStringLiteral("setInterval(function () { parent.postMessage({ paused: audio.paused,"
                         " time: audio.currentTime }, '*'); }, 50);</script>");
    // The ampersands must go first: done second, the replacement would turn a fresh &quot; into
    // &amp;quot; and spoil the script. Quotes are escaped because srcdoc itself stands in double
    // quotes.
    frame.replace(QLatin1Char('&'), QStringLiteral("&amp;"))
        .replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    return QStringLiteral("<html><body><script>var played = { paused: true, time: 0 };"
                          "window.addEventListener('message', function (e) { played = e.data; });"
                          "</script><iframe sandbox=\"allow-scripts\" srcdoc=\"")
        + frame + QStringLiteral("\"></iframe></body></html>");
}

} // namespace

TEST_F(WebViewMediaChannelTest, PausesPlayersInFramesTheTopDocumentCannotReach)
{
    ASSERT_TRUE(WebViewWindow::loadHtml(view, tonePage(true)));
    // Folds both facts into one number: -1 while paused, otherwise the playing time. It also gives
    // -1 before the frame's first message, since `played` starts out paused.
    const auto frameTime = [&] {
        return WebViewWindow::evaluate(view, QStringLiteral("played.paused ? -1 : played.time"))
            .toDouble();
    };
    ASSERT_TRUE(waitFor([&] { return frameTime() > 0; }, 15000))
        << "the frame's audio never played";
    // Left: the page is hidden, then paused.
    view->hide();
    const MethodResult result
        = ends.call(QStringLiteral("pauseAllMedia"), idArguments(views.idOf(view)));
    ASSERT_TRUE(result.isSuccess()) << result.describe().toStdString();
    EXPECT_EQ(result.value().toString(), QStringLiteral("paused"));
    // Polled rather than checked once, because the frame's new state reaches the top document by
    // its next message, which can come after the channel has answered.
    EXPECT_TRUE(waitFor([&] { return frameTime() < 0; }, 10000)) << "the frame still plays";
    // Still paused a while later: nothing restarted it.
    QTest::qWait(300);
    EXPECT_LT(frameTime(), 0);
}

TEST_F(WebViewMediaChannelTest, APageThatDoesNotAnswerIsJudgedByWhatItPlays)
{
    struct Case
    {
        const char* name;
        bool playing;
        QString expected;
    };
    const Case cases[] = {
        {"nothing to play", false, QStringLiteral("paused")},
        {"a tone that plays on", true, QStringLiteral("playing")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The row before left the view hidden.
        view->show();
        ASSERT_TRUE(WebViewWindow::loadHtml(
            view, c.playing ? tonePage(false) : QStringLiteral("<html><body>quiet</body></html>")));
        if (c.playing) {
            // The tone has to be heard before the script below blocks the page, or the row would
            // not differ from the silent one.
            ASSERT_TRUE(waitFor([&] { return view->page()->recentlyAudible(); }, 15000))
                << "the page was never heard";
        }
        view->hide();
        // The page's own script holds its thread for longer than the channel waits.
        view->page()->runJavaScript(
            QStringLiteral("var until = Date.now() + 4000; while (Date.now() < until) {} true"));
        // runJavaScript does not wait for the script, so this call goes out while the page is
        // still kept busy. It must succeed in both rows; what differs is the text, "playing" for
        // the tone and "paused" for the quiet page.
        const MethodResult result
            = ends.call(QStringLiteral("pauseAllMedia"), idArguments(views.idOf(view)));
        ASSERT_TRUE(result.isSuccess()) << result.describe().toStdString();
        EXPECT_EQ(result.value().toString().toStdString(), c.expected.toStdString());
    }
}
