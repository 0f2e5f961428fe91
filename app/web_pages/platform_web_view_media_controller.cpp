/*
 * Silences a web page in two stages, a script in the page and then a call to the host, and
 * combines both answers into one outcome. pauseAllMedia() and resume() each add a step to the
 * page's chain and get back the step before it, which their coroutine waits for first. Chains and
 * options live in one shared state that the pause coroutines hold, so it lasts as long as they
 * need it. The timeout covers each stage separately: with 3000 ms, one pause can take about 6000
 * ms after its turn comes.
 */
#include "app/web_pages/platform_web_view_media_controller.h"

#include "app/common/await_with_timeout.h"
#include "app/web_pages/web_view_javascript.h"
#include "engine/async.h"
#include "engine/method_channel.h"
#include "engine/signal_awaiter.h"

#include <QCborMap>
#include <QPointer>
#include <QWebEnginePage>
#include <cmath>
#include <unordered_map>

namespace veloran {

namespace detail {

// One step of a page's chain; the next step starts once it is done.
struct WebViewMediaStep
{
    bool done = false;
    TaskSettledNotifier notifier;

    // The waiter resumes on the event loop, not inside the step that is ending.
    void finish()
    {
        // Set at once, so a step that looks after the signal has gone out does not wait for it
        // forever.
        done = true;
        // The notifier is also the context of the queued call, so if the step is destroyed first,
        // the call is dropped with it.
        QMetaObject::invokeMethod(
            &notifier, [this] { emit notifier.settled(); }, Qt::QueuedConnection);
    }
};

struct WebViewMediaState
{
    PlatformWebViewMediaController::Options options;
    // The last step asked for per page; an entry goes with its page.
    std::unordered_map<const QWebEnginePage*, std::shared_ptr<WebViewMediaStep>> tails;
    // Declared last and so destroyed first: this cuts the page connections before the map their
    // lambdas use is gone.
    QObject context;

    // Makes `step` the page's tail and answers the step before it (none when idle).
    std::shared_ptr<WebViewMediaStep> enqueue(
        QWebEnginePage* page, std::shared_ptr<WebViewMediaStep> step)
    {
        // For three steps A, B and C on an idle page, the calls return null, A and B, so each step
        // waits only for the one just before it.
        auto [it, inserted] = tails.try_emplace(page, nullptr);
        std::shared_ptr<WebViewMediaStep> previous = std::move(it->second);
        it->second = std::move(step);
        // Connected once per entry, when it is created. Erasing it with the page matters because a
        // new page could get the same address and would then wait behind a stranger's step.
        if (inserted && page) {
            QObject::connect(
                page, &QObject::destroyed, &context, [this, page] { tails.erase(page); });
        }
        return previous;
    }
};

} // namespace detail

namespace {

using detail::WebViewMediaState;
using detail::WebViewMediaStep;

const QString scriptFailure = QStringLiteral("Unable to run the media pause script: ");
const QString nativeFailure = QStringLiteral("Unable to pause the webview media natively: ");

QString timedOut(std::chrono::milliseconds timeout)
{
    return QStringLiteral("timed out after %1 ms").arg(timeout.count());
}

QString variantText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("null");
    return value.toString();
}

// Accepts a number or a string that reads as one: 2.0 and " 2 " both give 2, and 2.9 is cut to 2.
// Anything else, a boolean included, is logged and gives none.
std::optional<int> playingCount(const QVariant& result, const WebViewServiceOptions& service)
{
    const auto type = result.metaType().id();
    const bool isNumber = type == QMetaType::Double || type == QMetaType::Int
        || type == QMetaType::LongLong || type == QMetaType::UInt || type == QMetaType::ULongLong
        || type == QMetaType::Float;
    bool ok = isNumber;
    double number = isNumber ? result.toDouble() : result.toString().trimmed().toDouble(&ok);
    // The bound keeps the cast within the range of int; NaN and infinity are turned away first.
    if (ok && std::isfinite(number) && std::abs(number) < 1e9)
        return static_cast<int>(number);
    service.log(
        QStringLiteral("Unexpected media pause script result: ") + variantText(result), QString());
    return std::nullopt;
}

// Gives the number of elements still playing, or none after logging why. A page that has gone, a
// script error and a timeout all end here, so the host is still asked afterwards.
QCoro::Task<std::optional<int>> runPauseScript(
    std::shared_ptr<WebViewMediaState> state, QPointer<QWebEnginePage> page)
{
    // This reference stays valid across the wait because the coroutine's own `state` parameter
    // keeps the options alive.
    const auto& options = state->options;
    try {
        if (!page)
            throw std::runtime_error("The web view is gone.");
        auto run = awaitWithTimeout(
            options.runScript(page.data(), PlatformWebViewMediaController::pauseScript()),
            options.timeout, *options.clock);
        const std::optional<QVariant> result = co_await std::move(run);
        if (!result) {
            options.service.log(scriptFailure + timedOut(options.timeout), QString());
            co_return std::nullopt;
        }
        co_return playingCount(*result, options.service);
    } catch (...) {
        options.service.log(scriptFailure + describeException(std::current_exception()), QString());
    }
    co_return std::nullopt;
}

// Gives the host's reply, or none when the view has no identifier, the call times out or it fails.
// A missing identifier is not logged, as there is no view to ask the host about.
QCoro::Task<std::optional<QCborValue>> pauseNatively(
    std::shared_ptr<WebViewMediaState> state, QPointer<QWebEnginePage> page)
{
    const auto& options = state->options;
    const std::optional<qint64> id = options.service.webViewIdentifier(page.data());
    if (!id)
        co_return std::nullopt;
    QCborMap arguments;
    arguments.insert(QStringLiteral("webViewId"), *id);
    MethodChannel channel(QString::fromLatin1(PlatformWebViewMediaController::channelName),
        options.service.messenger());
    auto call = awaitWithTimeout(channel.invokeMethod(QStringLiteral("pauseAllMedia"), arguments),
        options.timeout, *options.clock);
    const std::optional<MethodResult> result = co_await std::move(call);
    if (!result) {
        options.service.log(nativeFailure + timedOut(options.timeout), QString());
        co_return std::nullopt;
    }
    if (!result->isSuccess()) {
        options.service.log(nativeFailure + result->describe(), QString());
        co_return std::nullopt;
    }
    co_return result->value();
}

// The host's word outranks the script's count: a script answer of 2 with the reply "paused" is
// paused. Without a usable word from the host, a count of 1 or more means stillPlaying.
WebViewMediaPauseOutcome outcomeOf(
    const std::optional<int>& script, const std::optional<QCborValue>& native)
{
    if (native && native->isString() && native->toString() == QStringLiteral("playing"))
        return WebViewMediaPauseOutcome::stillPlaying;
    if (native && native->isString() && native->toString() == QStringLiteral("paused"))
        return WebViewMediaPauseOutcome::paused;
    if (script && *script >= 1)
        return WebViewMediaPauseOutcome::stillPlaying;
    // Failed needs both stages to give nothing. A successful reply with another value still counts
    // as an answer, so it leads to unverified.
    if (!script && !native)
        return WebViewMediaPauseOutcome::failed;
    // A script count of 0 alone ends here, since players inside embedded frames may not be part of
    // that count.
    return WebViewMediaPauseOutcome::unverified;
}

// Returns without suspending when there is no step before or it is already done. The parameter
// keeps the awaited step and its notifier alive even if the page's entry is erased meanwhile.
QCoro::Task<> waitFor(std::shared_ptr<WebViewMediaStep> step)
{
    if (step && !step->done) {
        SignalAwaiter settled;
        settled.on(&step->notifier, &TaskSettledNotifier::settled);
        co_await settled;
    }
}

// Finishes the step however the coroutine ends.
struct StepFinisher
{
    std::shared_ptr<WebViewMediaStep> step;
    ~StepFinisher() { step->finish(); }
};

// The page is held by QPointer because it may be destroyed while earlier steps run. The host is
// asked even when the script failed, so either stage can still settle the outcome.
QCoro::Task<WebViewMediaPauseOutcome> pauseStep(std::shared_ptr<WebViewMediaState> state,
    QPointer<QWebEnginePage> page, std::shared_ptr<WebViewMediaStep> previous,
    std::shared_ptr<WebViewMediaStep> step)
{
    // Created before the first wait, so an exception or a coroutine destroyed while suspended
    // still lets the next step go on.
    const StepFinisher finisher {step};
    auto wait = waitFor(std::move(previous));
    co_await std::move(wait);
    auto script = runPauseScript(state, page);
    const std::optional<int> playing = co_await std::move(script);
    auto native = pauseNatively(state, page);
    const std::optional<QCborValue> reply = co_await std::move(native);
    co_return outcomeOf(playing, reply);
}

// Does no work of its own, but it is a link in the chain: a pause asked for later waits for this
// step, which in turn waits for the earlier ones.
QCoro::Task<> resumeStep(
    std::shared_ptr<WebViewMediaStep> previous, std::shared_ptr<WebViewMediaStep> step)
{
    const StepFinisher finisher {step};
    auto wait = waitFor(std::move(previous));
    co_await std::move(wait);
}

} // namespace

QString toString(WebViewMediaPauseOutcome outcome)
{
    switch (outcome) {
    case WebViewMediaPauseOutcome::paused:
        return QStringLiteral("WebViewMediaPauseOutcome.paused");
    case WebViewMediaPauseOutcome::unverified:
        return QStringLiteral("WebViewMediaPauseOutcome.unverified");
    case WebViewMediaPauseOutcome::stillPlaying:
        return QStringLiteral("WebViewMediaPauseOutcome.stillPlaying");
    case WebViewMediaPauseOutcome::failed:
        return QStringLiteral("WebViewMediaPauseOutcome.failed");
    }
    return {};
}

const QString& PlatformWebViewMediaController::pauseScript()
{
    // Counts only after everything has been told to pause. Media in the page and in iframes whose
    // document is readable is counted; other frames just get the two pause messages, so their
    // players add nothing to the result. The inner try blocks keep one failing element or frame
    // from stopping the rest.
    static const QString script = QStringLiteral(R"JS((function () {
  var media = [];
  function pauseAll(doc) {
    var elements = doc.querySelectorAll('video, audio');
    for (var i = 0; i < elements.length; i++) {
      try { elements[i].pause(); } catch (e) {}
      media.push(elements[i]);
    }
  }
  pauseAll(document);
  var frames = document.querySelectorAll('iframe');
  for (var i = 0; i < frames.length; i++) {
    try {
      var frame = frames[i];
      if (frame.contentWindow) {
        frame.contentWindow.postMessage('{"event":"command","func":"pauseVideo","args":""}', '*');
        frame.contentWindow.postMessage('{"method":"pause"}', '*');
      }
      if (frame.contentDocument) pauseAll(frame.contentDocument);
    } catch (e) {}
  }
  var playing = 0;
  for (var j = 0; j < media.length; j++) {
    if (!media[j].paused) playing++;
  }
  return playing;
})())JS");
    return script;
}

PlatformWebViewMediaController::PlatformWebViewMediaController(Options options)
    : m_state(std::make_shared<WebViewMediaState>())
{
    options.service = withAbsentWebViewServicesAsNone(std::move(options.service));
    // Defaults are filled in before the options are stored, because the coroutines call the runner
    // and dereference the clock without checking them.
    if (!options.runScript) {
        options.runScript = [](QWebEnginePage* page, QString script) {
            return runWebViewJavaScriptForResult(page, std::move(script));
        };
    }
    if (!options.clock)
        options.clock = &Clock::system();
    m_state->options = std::move(options);
}

PlatformWebViewMediaController::~PlatformWebViewMediaController() = default;

// An ordinary function rather than a coroutine: the step joins the chain during the call itself,
// which is what makes call order the running order.
QCoro::Task<WebViewMediaPauseOutcome> PlatformWebViewMediaController::pauseAllMedia(
    QWebEnginePage* page)
{
    auto step = std::make_shared<WebViewMediaStep>();
    auto previous = m_state->enqueue(page, step);
    return pauseStep(m_state, page, std::move(previous), std::move(step));
}

QCoro::Task<> PlatformWebViewMediaController::resume(QWebEnginePage* page)
{
    auto step = std::make_shared<WebViewMediaStep>();
    auto previous = m_state->enqueue(page, step);
    return resumeStep(std::move(previous), std::move(step));
}

} // namespace veloran
