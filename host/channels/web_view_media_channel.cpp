#include "host/channels/web_view_media_channel.h"

#include <QEvent>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace veloran {

namespace {

// Set on a view whose page this channel muted; cleared when the view is shown again.
const char mutedProperty[] = "veloranMediaMuted";

// Pauses every media element of the document and answers how many still play.
const QString pauseScript = QStringLiteral(R"JS((function () {
  var playing = 0;
  document.querySelectorAll('audio, video').forEach(function (media) {
    try { media.pause(); } catch (e) {}
    if (!media.paused && !media.ended) playing += 1;
  });
  return playing;
})())JS");

} // namespace

const QString WebViewMediaChannel::channelName = QStringLiteral("veloran/web_view_media");

WebViewMediaChannel::WebViewMediaChannel(WebViewLookup lookup, QObject* parent)
    : QObject(parent)
    , m_lookup(std::move(lookup))
{ }

WebViewMediaChannel::~WebViewMediaChannel()
{
    if (m_channel)
        m_channel->setMethodCallHandler({});
}

void WebViewMediaChannel::registerWith(BinaryMessenger* messenger)
{
    m_channel.emplace(channelName, messenger);
    m_channel->setMethodCallHandler(
        [this](MethodCall call) { return handleCall(std::move(call)); });
}

QCoro::Task<MethodResult> WebViewMediaChannel::handleCall(MethodCall call)
{
    if (call.method != QLatin1String("pauseAllMedia"))
        co_return MethodResult::notImplemented();
    QWebEngineView* view = channelWebView(channelArguments(call.arguments), m_lookup);
    if (!view)
        co_return webViewNotFound();
    auto pause = pauseAllMedia(view);
    const QString state = co_await std::move(pause);
    co_return MethodResult::success(state);
}

QCoro::Task<QString> WebViewMediaChannel::pauseAllMedia(QWebEngineView* view)
{
    const QPointer<QWebEngineView> guard(view);
    const QPointer<QWebEnginePage> page(view->page());
    // Read before the page is muted: the engine hears nothing of a muted page.
    const bool wasHeard = page->recentlyAudible();
    // What the pause cannot stop (plug-ins, audio graphs) is at least not heard.
    page->setAudioMuted(true);
    if (!view->property(mutedProperty).toBool()) {
        view->setProperty(mutedProperty, true);
        view->installEventFilter(this);
    }
    // The engine pauses the media of every frame, those of other sites included (which no
    // script of the top document reaches), when it freezes a hidden page; the page runs on
    // at once, and its players stay paused. A visible page cannot be frozen.
    if (!page->isVisible()) {
        page->setLifecycleState(QWebEnginePage::LifecycleState::Frozen);
        page->setLifecycleState(QWebEnginePage::LifecycleState::Active);
    }
    auto run = runHostScript(page, pauseScript, scriptTimeout);
    const std::optional<QVariant> playing = co_await std::move(run);
    if (!guard || !page)
        co_return QStringLiteral("paused");
    bool isNumber = false;
    const int count = playing ? playing->toInt(&isNumber) : 0;
    if (isNumber)
        co_return count > 0 ? QStringLiteral("playing") : QStringLiteral("paused");
    // A page busy with its own script does not answer, nor can it have paused anything: it
    // still plays what the engine heard from it.
    co_return wasHeard || page->recentlyAudible() ? QStringLiteral("playing")
                                                  : QStringLiteral("paused");
}

bool WebViewMediaChannel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->property(mutedProperty).toBool()) {
        if (auto* view = qobject_cast<QWebEngineView*>(watched)) {
            view->setProperty(mutedProperty, false);
            view->removeEventFilter(this);
            view->page()->setAudioMuted(false);
        }
    }
    return false;
}

} // namespace veloran
