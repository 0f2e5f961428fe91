/*
 * Checks how pausing a page's media combines two sources: a script run in the page, which counts
 * what still plays, and a call to the host, which reports a state. The fixture wires the service
 * to a fake host channel and collects its log lines, while each test chooses the script runner,
 * the timeout and the clock. Table cases fix the outcome for pairs of answers, and gated scripts
 * show the order of work within one page and across two. The last two tests run the real script in
 * a loaded page, once normally and once while the page is too busy to answer.
 */
#include "app/web_pages/platform_web_view_media_controller.h"
#include "app/web_pages/web_view_javascript.h"
#include "engine/signal_awaiter.h"
#include "support/await.h"
#include "support/bridged_web_page.h"
#include "support/fake_clock.h"
#include "support/fake_host_channel_pair.h"
#include "support/wait.h"

#include <QCborMap>
#include <QWebEnginePage>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace veloran;
using namespace std::chrono_literals;
using veloran::test::FakeHostChannelPair;

namespace {

using Outcome = WebViewMediaPauseOutcome;

// What the page script gives in a table case.
struct Script
{
    enum Kind { value, fails, hangs } kind = value;
    QVariant result;
};

// A media service over a fake host. The script runner is real unless a case replaces it.
struct Fixture
{
    // Declared before `media`, so the channel pair is destroyed after the service that reaches it
    // through the messenger.
    FakeHostChannelPair host {QStringLiteral("veloran/web_view_media")};
    QStringList logs;
    std::unique_ptr<PlatformWebViewMediaController> media;
    TaskSettledNotifier never;

    explicit Fixture(PlatformWebViewMediaController::ScriptRunner runScript = {},
        std::chrono::milliseconds timeout = PlatformWebViewMediaController::defaultTimeout,
        std::function<std::optional<qint64>(const QWebEnginePage*)> identifier = {},
        Clock* clock = nullptr)
    {
        PlatformWebViewMediaController::Options options;
        // The options capture `this`, so a fixture has to stay where it was built; copying or
        // moving it would leave the callbacks pointing at the old object.
        options.service.messenger = [this] { return host.applicationEnd(); };
        // By default a real page gets id 5 and a null page gets none. The id is what the host call
        // carries as `webViewId`.
        options.service.webViewIdentifier = identifier
            ? std::move(identifier)
            : [](const QWebEnginePage* page) -> std::optional<qint64> {
            return page ? std::optional<qint64>(5) : std::nullopt;
        };
        options.service.log
            = [this](const QString& message, const QString&) { logs.append(message); };
        options.runScript = std::move(runScript);
        options.timeout = timeout;
        options.clock = clock;
        media = std::make_unique<PlatformWebViewMediaController>(std::move(options));
    }
};

// The script is taken by value so that the coroutine holds its own copy across the suspension. A
// failure is thrown inside the coroutine and so surfaces where the task is awaited, as a real
// runner's error would.
QCoro::Task<QVariant> scripted(Script script, TaskSettledNotifier* never)
{
    if (script.kind == Script::fails)
        throw std::runtime_error("The web view is gone.");
    // Nothing in the table test emits this signal, so the wait can end only through the service's
    // own timeout.
    if (script.kind == Script::hangs) {
        SignalAwaiter wait;
        wait.on(never, &TaskSettledNotifier::settled);
        co_await wait;
    }
    co_return script.result;
}

TEST(PlatformWebViewMediaController, OutcomeFollowsTheHostFirstThenTheScript)
{
    const auto hostSays = [](const char* state) -> FakeHostChannelPair::Reply {
        return [state](
                   const MethodCall&) { return MethodResult::success(QString::fromLatin1(state)); };
    };
    const FakeHostChannelPair::Reply hostFails = [](const MethodCall&) {
        return std::optional(MethodResult::error(QStringLiteral("WEBVIEW_NOT_FOUND"),
            QStringLiteral("No webview for the given identifier.")));
    };
    // An empty optional means the host gives no reply, which leaves the call open until the
    // service's timeout. It differs from an error reply, which ends the call at once.
    const FakeHostChannelPair::Reply hostHangs
        = [](const MethodCall&) -> std::optional<MethodResult> { return std::nullopt; };
    const QString scriptTimedOut
        = QStringLiteral("Unable to run the media pause script: timed out after 100 ms");
    const QString nativeNotFound
        = QStringLiteral("Unable to pause the webview media natively: "
                         "WEBVIEW_NOT_FOUND: No webview for the given identifier.");

    struct Case
    {
        const char* name;
        Script script;
        FakeHostChannelPair::Reply host;
        Outcome expected;
        QStringList logs;
    };
    // A host state of "paused" or "playing" settles the outcome even when the script times out.
    // Otherwise the script's count decides: above 0 is stillPlaying, 0 is only unverified because
    // no host confirmed it, and no usable count is failed. The text "1" counts as 1, and 0.9 is
    // cut to 0, giving unverified, where rounding to 1 would have given stillPlaying.
    const Case cases[] = {
        {"all paused", {Script::value, 0}, hostSays("paused"), Outcome::paused, {}},
        {"host hears playback", {Script::value, 0}, hostSays("playing"), Outcome::stillPlaying, {}},
        {"script timed out, host paused", {Script::hangs, {}}, hostSays("paused"), Outcome::paused,
            {scriptTimedOut}},
        {"two still playing, host failed", {Script::value, 2}, hostFails, Outcome::stillPlaying,
            {nativeNotFound}},
        {"none playing, host failed", {Script::value, 0}, hostFails, Outcome::unverified,
            {nativeNotFound}},
        {"script failed, host failed", {Script::fails, {}}, hostFails, Outcome::failed,
            {"Unable to run the media pause script: The web view is gone.", nativeNotFound}},
        {"script timed out, host timed out", {Script::hangs, {}}, hostHangs, Outcome::failed,
            {scriptTimedOut, "Unable to pause the webview media natively: timed out after 100 ms"}},
        {"a number as text", {Script::value, QStringLiteral("1")}, hostSays("other"),
            Outcome::stillPlaying, {}},
        {"a fraction is taken whole", {Script::value, 0.9}, hostFails, Outcome::unverified,
            {nativeNotFound}},
        {"not a number", {Script::value, QStringLiteral("many")}, hostFails, Outcome::failed,
            {"Unexpected media pause script result: many", nativeNotFound}},
        {"no value", {Script::value, {}}, hostSays("paused"), Outcome::paused,
            {"Unexpected media pause script result: null"}},
    };
    QWebEnginePage page;
    for (const Case& c : cases) {
        // Declared before the fixture so that the signal's sender outlives the service and a
        // script still waiting on it.
        TaskSettledNotifier never;
        Fixture f([&](QWebEnginePage*, QString) { return scripted(c.script, &never); }, 100ms);
        f.host.reply = c.host;
        EXPECT_EQ(test::awaitTask(f.media->pauseAllMedia(&page)), c.expected) << c.name;
        EXPECT_EQ(f.logs, c.logs) << c.name;
        // The host is asked exactly once in each case, even when the script has failed or timed
        // out.
        ASSERT_EQ(f.host.calls.size(), 1) << c.name;
        EXPECT_EQ(f.host.calls[0].method, QStringLiteral("pauseAllMedia"));
        QCborMap expected;
        expected.insert(QStringLiteral("webViewId"), 5);
        EXPECT_EQ(f.host.calls[0].arguments, QCborValue(expected));
    }
    EXPECT_EQ(
        toString(Outcome::stillPlaying), QStringLiteral("WebViewMediaPauseOutcome.stillPlaying"));
}

TEST(PlatformWebViewMediaController, StepsOfOnePageRunOneAtATimeAndPagesDoNotWait)
{
    QList<TaskSettledNotifier*> gates;
    QStringList events;
    QWebEnginePage first;
    QWebEnginePage second;
    // Each run records which page it is for and then waits on a gate of its own, so the test
    // decides when each script ends. Gates are numbered in the order the scripts start.
    auto runner = [&](QWebEnginePage* page, QString) -> QCoro::Task<QVariant> {
        events.append(QStringLiteral("script %1").arg(page == &first ? 1 : 2));
        auto* gate = new TaskSettledNotifier;
        gates.append(gate);
        // The inner lambda captures nothing and takes the gate as a parameter. The closure is a
        // temporary that is gone once the task is returned, so a capture would dangle after the
        // suspension.
        return [](TaskSettledNotifier* g) -> QCoro::Task<QVariant> {
            SignalAwaiter wait;
            wait.on(g, &TaskSettledNotifier::settled);
            co_await wait;
            co_return QVariant(0);
        }(gate);
    };
    Fixture f(runner);
    f.host.reply = [](const MethodCall&) {
        return std::optional(MethodResult::success(QStringLiteral("paused")));
    };

    std::optional<Outcome> a, b, c;
    bool resumed = false;
    // Three steps are queued for the first page and one for the second, without waiting for any of
    // them.
    f.media->pauseAllMedia(&first).then([&](Outcome o) { a = o; });
    f.media->pauseAllMedia(&first).then([&](Outcome o) { b = o; });
    f.media->resume(&first).then([&] { resumed = true; });
    f.media->pauseAllMedia(&second).then([&](Outcome o) { c = o; });
    // The first page's second pause waits; the other page's pause has started.
    ASSERT_TRUE(test::waitFor([&] { return events.size() == 2; }));
    EXPECT_EQ(events, (QStringList {"script 1", "script 2"}));

    // Gate 0 is the first page's first script and gate 1 the second page's. Opening gate 0 lets
    // the first page's second script start, which creates gate 2.
    emit gates[0]->settled();
    ASSERT_TRUE(test::waitFor([&] { return a.has_value() && events.size() == 3; }));
    EXPECT_FALSE(b);
    EXPECT_FALSE(resumed);
    // Gate 2 is opened before gate 1, so the first page finishes all its steps while the second
    // page is still held.
    emit gates[2]->settled();
    ASSERT_TRUE(test::waitFor([&] { return resumed; }));
    // Resume was queued last, so once it is done the second pause must already have its outcome.
    EXPECT_EQ(b, Outcome::paused);
    EXPECT_FALSE(c);
    emit gates[1]->settled();
    EXPECT_TRUE(test::waitFor([&] { return c.has_value(); }));
    qDeleteAll(gates);
}

TEST(PlatformWebViewMediaController, PausesThePlayingMediaOfARealPage)
{
    test::BridgedWebPage web;
    ASSERT_TRUE(web.loadFixture(QStringLiteral("media.html")));
    // The user starts playback with a click into the page.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&web.view));
    // The web view hands its input to an inner widget, its focus proxy, so the click has to go
    // there; the view itself is only the fallback.
    QWidget* surface = web.view.focusProxy() ? web.view.focusProxy() : &web.view;
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(100, 100));
    ASSERT_TRUE(test::waitFor([&] {
        return web.evaluateInPage(QStringLiteral("!document.getElementById('sound').paused"))
            .toBool();
    })) << web.evaluateInPage(QStringLiteral("document.title")).toString().toStdString();

    Fixture f;
    f.host.reply = [](const MethodCall&) {
        return std::optional(MethodResult::success(QStringLiteral("paused")));
    };
    EXPECT_EQ(test::awaitTask(f.media->pauseAllMedia(web.page())), Outcome::paused);
    EXPECT_TRUE(
        web.evaluateInPage(QStringLiteral("document.getElementById('sound').paused")).toBool());
    EXPECT_TRUE(f.logs.isEmpty());

    // Without a host end the script's count alone decides: nothing plays any more.
    f.host.removeHandler();
    // The sound was already paused above, so the script counts 0. With no host to confirm it, that
    // gives unverified and not paused.
    EXPECT_EQ(test::awaitTask(f.media->pauseAllMedia(web.page())), Outcome::unverified);
    EXPECT_EQ(f.logs, QStringList {"Unable to pause the webview media natively: not implemented"});
}

TEST(PlatformWebViewMediaController, AScriptThatCannotRunInTimeIsGivenUpAfterThreeSeconds)
{
    test::BridgedWebPage web;
    ASSERT_TRUE(web.loadFixture(QStringLiteral("media.html")));
    // The page keeps its only thread busy for longer than the service waits.
    web.page()->runJavaScript(
        QStringLiteral("var end = Date.now() + 5000; while (Date.now() < end) {} true"));
    // The clock is declared before the fixture, whose service keeps a pointer to it.
    test::FakeClock clock;
    Fixture f({}, PlatformWebViewMediaController::defaultTimeout, {}, &clock);
    f.host.reply = [](const MethodCall&) {
        return std::optional(MethodResult::success(QStringLiteral("paused")));
    };
    std::optional<Outcome> outcome;
    // The result is collected through a callback because the test must move the clock while the
    // pause is still running; awaiting it here would block.
    f.media->pauseAllMedia(web.page()).then([&outcome](Outcome o) { outcome = o; });
    // The timeout must be armed before the clock moves, or the advance would pass without counting
    // towards it.
    ASSERT_TRUE(test::waitFor([&] { return clock.activeTimerCount() == 1; }, 5000));

    // 2999 ms leaves the script one millisecond, and the next step reaches 3000 ms exactly, which
    // pins the limit from both sides.
    clock.advance(2999ms);
    EXPECT_FALSE(outcome) << "given up before its time";
    EXPECT_TRUE(f.logs.isEmpty());
    clock.advance(1ms);
    ASSERT_TRUE(test::waitFor([&] { return outcome.has_value(); }, 5000));
    // The script gave nothing, so this outcome comes from the host's reply alone.
    EXPECT_EQ(*outcome, Outcome::paused);
    EXPECT_EQ(
        f.logs, QStringList {"Unable to run the media pause script: timed out after 3000 ms"});
}

} // namespace
