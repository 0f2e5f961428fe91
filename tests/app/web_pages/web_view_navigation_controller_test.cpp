/*
 * Drives the controller that scrolls and searches a web page, with a fake on each side: FakePage
 * records the scripts it runs, and Fixture hands it the JSON messages that a page would send. On
 * the usual path a "ready" message and search() lead to a request for the text, the "text" message
 * that answers it is searched, and the matches go back as highlight(). Moves between matches then
 * need only setCurrent(). Page-object calls are skipped before "ready", and a new document resets
 * what is known of the page but keeps the query.
 */
#include "app/web_pages/web_view_navigation_controller.h"
#include "engine/async.h"
#include "support/await.h"

#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace veloran;
using namespace std::chrono_literals;

namespace {

// The condition makes a call do nothing in a document where the page object has not been set up.
const QString callPrefix
    = QStringLiteral("if (window.__veloranNavigation) { window.__veloranNavigation.");
const QString callSuffix = QStringLiteral("; }");

// The web view seam: records what the controller runs in the page, and can fail.
struct FakePage
{
    QStringList scripts;
    bool fails = false;

    // The returned function captures this, so the page must stay where it is and outlive the
    // controller that calls it.
    WebViewNavigationController::RunJavaScript runner()
    {
        return [this](QString script) -> QCoro::Task<> {
            // Recorded before the failure, so a run that fails still appears in scripts.
            scripts.append(script);
            // This lambda is a plain function and not a coroutine, so the exception leaves the
            // call itself and not the task it would have returned. The controller has to catch it
            // there.
            if (fails)
                throw std::runtime_error("The web view is gone.");
            return readyTask();
        };
    }

    // The page-object calls, without their wrapper.
    QStringList calls() const
    {
        QStringList result;
        for (const QString& script : scripts) {
            // Other scripts, such as the injected page script, are left out, so the tests can
            // count page calls alone. A wrapped call is reduced to its core, such as
            // "scrollPage(1)".
            if (script.startsWith(callPrefix) && script.endsWith(callSuffix))
                result.append(script.mid(
                    callPrefix.size(), script.size() - callPrefix.size() - callSuffix.size()));
        }
        return result;
    }
};

// The controller's callbacks refer to page, logs and now, so these are declared before it and
// still exist while it is being destroyed.
struct Fixture
{
    FakePage page;
    QStringList logs;
    // Moves only when a test advances it, so the limit on messages does not depend on how fast the
    // test runs.
    std::chrono::steady_clock::time_point now {};
    std::unique_ptr<WebViewNavigationController> navigation;

    explicit Fixture(WebViewNavigationController::LoadScript loadScript = {})
    {
        WebViewNavigationController::Options options;
        options.loadScript = loadScript ? std::move(loadScript)
                                        : [] { return readyTask(QStringLiteral("/*script*/")); };
        options.log = [this](const QString& message, const QString&) { logs.append(message); };
        options.now = [this] { return now; };
        navigation
            = std::make_unique<WebViewNavigationController>(page.runner(), std::move(options));
    }

    void send(const QString& json) { navigation->handleMessage(json); }
    void ready() { send(QStringLiteral(R"({"type":"ready"})")); }
    void text(int version, const QString& body)
    {
        // The body goes into the JSON as it is, so it must already be escaped as a JSON string
        // needs it. The surrogate test uses this to send escapes of its own.
        send(QStringLiteral(R"({"type":"text","version":%1,"text":"%2"})").arg(version).arg(body));
    }
};

QList<WebSearchMatch> matchList(std::initializer_list<std::pair<int, int>> pairs)
{
    QList<WebSearchMatch> list;
    for (const auto& [start, end] : pairs)
        list.append({start, end});
    return list;
}

TEST(WebViewNavigationController, StartsAsThePartOfAPageThatKnowsNothingYet)
{
    Fixture f;
    const auto& n = *f.navigation;
    EXPECT_FALSE(n.isReady());
    // Until the page reports its position it counts as having nothing to scroll: at the top and at
    // the end together.
    EXPECT_TRUE(n.atTop());
    EXPECT_TRUE(n.atEnd());
    EXPECT_TRUE(n.isZoomAllowed());
    EXPECT_EQ(n.pinchZoom(), 1.0);
    EXPECT_TRUE(n.query().isEmpty());
    EXPECT_FALSE(n.pageText());
    EXPECT_TRUE(n.matches().isEmpty());
    EXPECT_FALSE(n.currentMatchIndex());
    EXPECT_FALSE(n.isLoadingText());
}

TEST(WebViewNavigationController, MalformedMessagesChangeNothingAndAreNotLogged)
{
    Fixture f;
    f.ready();
    // These messages move each value off its default. Otherwise a bad message that reset the state
    // would look the same as one that was ignored.
    f.send(QStringLiteral(R"({"type":"scroll","atTop":false,"atEnd":false})"));
    f.send(QStringLiteral(R"({"type":"zoomAllowed","allowed":false})"));
    f.send(QStringLiteral(R"({"type":"pinchZoom","zoom":1.5})"));
    QSignalSpy changed(f.navigation.get(), &WebViewNavigationController::changed);
    // Fields are neither converted nor applied one by one: the string "true" and the number 1 are
    // no booleans, and the first message, which lacks atEnd, must not set atTop to true.
    const QString bad[] = {
        R"({"type":"scroll","atTop":true})",
        R"({"type":"scroll","atTop":"true","atEnd":true})",
        R"({"type":"zoomAllowed","allowed":1})",
        R"({"type":"pinchZoom","zoom":0})",
        R"({"type":"pinchZoom","zoom":-3})",
        R"({"type":"text","version":"1","text":"x"})",
        R"({"type":"nope"})",
        "{",
        "[]",
    };
    for (const QString& message : bad)
        f.send(message);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(f.navigation->atTop());
    EXPECT_FALSE(f.navigation->atEnd());
    EXPECT_FALSE(f.navigation->isZoomAllowed());
    EXPECT_EQ(f.navigation->pinchZoom(), 1.5);
    // No text was being read here. During a read, a text message that cannot be parsed does leave
    // a log line, as ARefusedTextPartEndsTheRead checks.
    EXPECT_TRUE(f.logs.isEmpty());

    f.send(QStringLiteral(R"({"type":"pinchZoom","zoom":2})"));
    EXPECT_EQ(f.navigation->pinchZoom(), 2.0);
    EXPECT_EQ(changed.count(), 1);
}

TEST(WebViewNavigationController, OversizedMessagesAndFloodsAreRefusedAndLoggedOnce)
{
    Fixture f;
    // Starts a text read, so that the refused message has one to end and the second log line
    // appears.
    f.navigation->search(QStringLiteral("la"));
    f.ready();
    // The text alone is as long as the gate allows, so the JSON around it takes the message over
    // the limit.
    const QString huge = QStringLiteral(R"({"type":"text","version":1,"text":")")
        + QString(WebViewMessageGate::defaultMaxLength, QLatin1Char('x')) + QStringLiteral("\"}");
    f.send(huge);
    f.send(huge);
    EXPECT_FALSE(f.navigation->pageText());
    // The refusal, and the text read it ended.
    ASSERT_EQ(f.logs.size(), 2);
    EXPECT_TRUE(f.logs[0].startsWith(QStringLiteral("Ignoring a web page message")));
    EXPECT_TRUE(
        f.logs[1].startsWith(QStringLiteral("Unable to run the web view navigation script: ")));
    EXPECT_FALSE(f.navigation->isLoadingText());

    // Moves on to a new counting window, so the messages above take nothing from the allowance of
    // the flood.
    f.now += 10s;
    QSignalSpy changed(f.navigation.get(), &WebViewNavigationController::changed);
    // atTop changes with each message, starting with false against the initial true, so each
    // accepted message gives one signal and the signals count the messages let through.
    for (int i = 0; i < 1000; ++i)
        f.send(QStringLiteral(R"({"type":"scroll","atTop":%1,"atEnd":true})")
                   .arg(i % 2 ? QStringLiteral("true") : QStringLiteral("false")));
    EXPECT_EQ(changed.count(), WebViewMessageGate::defaultMaxPerWindow);
    // Of the 1000 messages 200 pass, and the 800 refused ones share a single log line.
    ASSERT_EQ(f.logs.size(), 3);
    EXPECT_TRUE(f.logs[2].startsWith(QStringLiteral("Ignoring web page messages beyond 200")));

    // A second later the page is heard again.
    f.now += 1s;
    f.send(QStringLiteral(R"({"type":"scroll","atTop":false,"atEnd":false})"));
    EXPECT_FALSE(f.navigation->atTop());
    // A new document may be logged about again, once.
    f.navigation->pageStarted();
    f.send(huge);
    f.send(huge);
    EXPECT_EQ(f.logs.size(), 4);
}

TEST(WebViewNavigationController, CallsReachThePageOnlyWhileTheScriptIsReady)
{
    Fixture f;
    // Before "ready" the task still completes; it just runs no script.
    test::awaitTask(f.navigation->scrollPage(true));
    test::awaitTask(f.navigation->scrollToEdge(true));
    EXPECT_TRUE(f.page.scripts.isEmpty());

    f.ready();
    test::awaitTask(f.navigation->scrollPage(true));
    test::awaitTask(f.navigation->scrollPage(false));
    test::awaitTask(f.navigation->scrollToEdge(true));
    test::awaitTask(f.navigation->scrollToEdge(false));
    EXPECT_EQ(f.page.scripts.first(),
        QStringLiteral(
            "if (window.__veloranNavigation) { window.__veloranNavigation.scrollPage(1); }"));
    EXPECT_EQ(f.page.calls(),
        (QStringList {
            "scrollPage(1)", "scrollPage(-1)", "scrollToEdge(true)", "scrollToEdge(false)"}));

    f.page.fails = true;
    test::awaitTask(f.navigation->scrollPage(true));
    // The exception from the page ends up as a log line, with its own text after the fixed
    // beginning.
    EXPECT_EQ(f.logs,
        QStringList {"Unable to run the web view navigation script: The web view is gone."});
}

TEST(WebViewNavigationController, PageFinishedInjectsOptionsThenScriptEvenBeforeReady)
{
    int loads = 0;
    bool loadFails = true;
    // Captures by reference, so the test can count the loads and switch the failure off between
    // two calls.
    Fixture f([&]() -> QCoro::Task<QString> {
        ++loads;
        if (loadFails)
            throw std::runtime_error("no such asset");
        return readyTask(QStringLiteral("SCRIPT"));
    });
    test::awaitTask(f.navigation->pageFinished());
    EXPECT_TRUE(f.page.scripts.isEmpty());
    EXPECT_EQ(f.logs, QStringList {"Unable to run the web view navigation script: no such asset"});

    loadFails = false;
    test::awaitTask(f.navigation->pageFinished());
    // A failed load is not remembered: the next finished page asks the loader again.
    EXPECT_EQ(loads, 2);
    // The options stand before the script in the same run, so they are set when the script starts.
    // The test looks at scripts and not at calls(), as this text has no wrapper.
    EXPECT_EQ(f.page.scripts,
        QStringList {"window.__veloranNavigationOptions = {\"scrollYIsVisualTop\":true};\nSCRIPT"});
}

TEST(WebViewNavigationController, BundledScriptIsTheAssetAndIsKept)
{
    const QString first = test::awaitTask(WebViewNavigationController::loadBundledScript());
    // The name is the one callPrefix looks for; without that object in the page, all the wrapped
    // calls would do nothing.
    EXPECT_TRUE(first.contains(QStringLiteral("__veloranNavigation")));
    EXPECT_EQ(test::awaitTask(WebViewNavigationController::loadBundledScript()), first);
}

TEST(WebViewNavigationController, SearchBeforeReadyLoadsTextOnReadyAndHighlightsWithoutScrolling)
{
    Fixture f;
    f.navigation->search(QStringLiteral("la"));
    // The search counts as loading although no request could go out yet, because "ready" will send
    // it.
    EXPECT_TRUE(f.navigation->isLoadingText());
    EXPECT_TRUE(f.page.calls().isEmpty()); // not ready: skipped

    f.ready();
    EXPECT_EQ(f.page.calls(), QStringList {"requestText()"});
    // The query was there before the page was ready, so its first highlight must not move the
    // reader. This shows as the false at the end of the highlight() call below.
    EXPECT_TRUE(f.navigation->keepsScrollOnNextText());
    // A second "ready" in the same document asks for nothing more.
    f.ready();
    EXPECT_EQ(f.page.calls().size(), 1);

    f.text(7, QStringLiteral("la do la"));
    EXPECT_FALSE(f.navigation->isLoadingText());
    EXPECT_EQ(f.navigation->textVersion(), 7);
    EXPECT_EQ(f.navigation->matches(), matchList({{0, 2}, {6, 8}}));
    EXPECT_EQ(f.navigation->currentMatchIndex(), 0);
    // The arguments are the text version, the ranges with an exclusive end, the index of the
    // current match and whether to scroll to it.
    EXPECT_EQ(f.page.calls().last(), QStringLiteral("highlight(7, [[0,2],[6,8]], 0, false)"));
}

TEST(WebViewNavigationController, SearchWithTextKeptReusesItAndScrolls)
{
    Fixture f;
    f.ready();
    f.navigation->search(QStringLiteral("do"));
    EXPECT_EQ(f.page.calls(), QStringList {"requestText()"});
    // This search was made on a page that was already ready, so the page scrolls to the first
    // match.
    EXPECT_FALSE(f.navigation->keepsScrollOnNextText());
    f.text(1, QStringLiteral("do re mi do"));
    EXPECT_EQ(f.page.calls().last(), QStringLiteral("highlight(1, [[0,2],[9,11]], 0, true)"));

    f.navigation->goToMatch(1);
    f.navigation->search(QStringLiteral("mi"));
    // The four calls are requestText(), the first highlight(), the setCurrent() of goToMatch(1)
    // and the highlight() for the new query.
    EXPECT_EQ(f.page.calls().size(), 4); // no new text request
    EXPECT_EQ(f.page.calls().last(), QStringLiteral("highlight(1, [[6,8]], 0, true)"));

    // The same query again does nothing at all.
    f.navigation->search(QStringLiteral("mi"));
    EXPECT_EQ(f.page.calls().size(), 4);
}

TEST(WebViewNavigationController, ATextInPartsIsSearchedOnceWholeAndAPartOutOfTurnIsDropped)
{
    Fixture f;
    f.ready();
    f.navigation->search(QStringLiteral("do"));
    // The values are filled in one after the other, so a body must not contain a place marker such
    // as %1, which a later arg() would replace.
    const auto part = [&](int version, int index, int count, const QString& body) {
        f.send(QStringLiteral(R"({"type":"text","version":%1,"text":"%2","part":%3,"parts":%4})")
                   .arg(version)
                   .arg(body)
                   .arg(index)
                   .arg(count));
    };
    part(2, 0, 3, QStringLiteral("do r"));
    part(2, 1, 3, QStringLiteral("e mi d"));
    EXPECT_TRUE(f.navigation->isLoadingText());
    // A text is not searched piece by piece: nothing is kept or highlighted until its last part is
    // in.
    EXPECT_FALSE(f.navigation->pageText().has_value());
    EXPECT_EQ(f.page.calls(), QStringList {"requestText()"});
    part(2, 2, 3, QStringLiteral("o"));
    EXPECT_FALSE(f.navigation->isLoadingText());
    EXPECT_EQ(f.navigation->pageText(), QStringLiteral("do re mi do"));
    EXPECT_EQ(f.page.calls().last(), QStringLiteral("highlight(2, [[0,2],[9,11]], 0, true)"));

    // A part that does not follow drops the text gathered so far: the kept text stays.
    part(3, 0, 2, QStringLiteral("la "));
    // Version 4 cannot continue version 3, and after this refusal the real second part of version
    // 3 has nothing to join either.
    part(4, 1, 2, QStringLiteral("do"));
    part(3, 1, 2, QStringLiteral("do"));
    EXPECT_EQ(f.navigation->pageText(), QStringLiteral("do re mi do"));
    EXPECT_EQ(f.navigation->textVersion(), 2);

    // The largest part the page script sends passes the size check even when every
    // character of it is escaped.
    QString escaped;
    // Each tab takes six characters in the JSON, so the part grows to 6 * 65536 = 393216
    // characters, and that is the length the gate has to let through.
    for (int i = 0; i < 65536; ++i)
        escaped += QStringLiteral("\\u0009");
    part(6, 0, 1, escaped);
    EXPECT_EQ(f.navigation->pageText(), QString(65536, QLatin1Char('\t')));
    EXPECT_TRUE(f.logs.isEmpty());

    // A new document forgets an unfinished text.
    part(5, 0, 2, QStringLiteral("do "));
    f.navigation->pageStarted();
    f.ready();
    // Version, count and index fit the part sent before pageStarted(), so this would complete the
    // text if that part had been kept.
    part(5, 1, 2, QStringLiteral("do"));
    EXPECT_FALSE(f.navigation->pageText().has_value());
    // A later part that arrives with no text begun does not end the read, unlike one that breaks
    // off a text already begun. The controller still waits for the text that "ready" asked for.
    EXPECT_TRUE(f.navigation->isLoadingText());
}

TEST(WebViewNavigationController, BlankQueryClearsTheSearch)
{
    Fixture f;
    f.ready();
    f.navigation->search(QStringLiteral("do"));
    f.text(1, QStringLiteral("do do"));
    f.navigation->search(QStringLiteral("   "));
    EXPECT_TRUE(f.navigation->query().isEmpty());
    // Clearing also lets go of the page text, while a change from one query to another keeps it.
    EXPECT_FALSE(f.navigation->pageText());
    EXPECT_TRUE(f.navigation->matches().isEmpty());
    EXPECT_FALSE(f.navigation->currentMatchIndex());
    EXPECT_EQ(f.page.calls().last(), QStringLiteral("clearSearch()"));

    // The next search fetches the text anew; a late answer after clearing is ignored.
    f.navigation->clearSearch();
    f.text(2, QStringLiteral("do"));
    EXPECT_FALSE(f.navigation->pageText());
    f.navigation->search(QStringLiteral("do"));
    EXPECT_EQ(f.page.calls().last(), QStringLiteral("requestText()"));
}

TEST(WebViewNavigationController, MovingThroughMatchesStopsAtTheEndsAndUsesSetCurrent)
{
    Fixture f;
    f.ready();
    f.navigation->search(QStringLiteral("a"));
    f.text(4, QStringLiteral("a a a a a"));
    ASSERT_EQ(f.navigation->matches().size(), 5);

    f.navigation->goToPreviousMatch(); // at 0: nothing
    EXPECT_EQ(f.navigation->currentMatchIndex(), 0);
    for (int i = 0; i < 4; ++i)
        f.navigation->goToNextMatch();
    EXPECT_EQ(f.navigation->currentMatchIndex(), 4);
    // The page already holds the ranges, so a move sends only the text version, the new index and
    // the wish to scroll.
    EXPECT_EQ(f.page.calls().last(), QStringLiteral("setCurrent(4, 4, true)"));
    const int callsAtEnd = static_cast<int>(f.page.calls().size());
    f.navigation->goToNextMatch(); // past the end: nothing, no wrap
    f.navigation->goToMatch(5);
    f.navigation->goToMatch(-1);
    EXPECT_EQ(f.navigation->currentMatchIndex(), 4);
    EXPECT_EQ(f.page.calls().size(), callsAtEnd);

    // The page's text changed: the new text keeps the index in range, highlights without
    // scrolling, and the next move highlights everything again before using setCurrent.
    f.send(QStringLiteral(R"({"type":"textChanged"})"));
    EXPECT_EQ(f.page.calls().last(), QStringLiteral("requestText()"));
    f.text(5, QStringLiteral("a b a"));
    // Index 4 does not exist among two matches, so it moves back to the last one, 1.
    EXPECT_EQ(f.navigation->currentMatchIndex(), 1);
    EXPECT_EQ(f.page.calls().last(), QStringLiteral("highlight(5, [[0,1],[4,5]], 1, false)"));
    f.send(QStringLiteral(R"({"type":"stale"})"));
    f.text(5, QStringLiteral("a b a"));
    f.send(QStringLiteral(R"({"type":"stale"})")); // forgets the highlighted list
    // No text has followed the second "stale", so the matches are still held here, but the page no
    // longer counts as having their ranges. The move therefore sends the whole list, with the new
    // index in it.
    f.navigation->goToMatch(0);
    EXPECT_EQ(f.page.calls().last(), QStringLiteral("highlight(5, [[0,1],[4,5]], 0, true)"));
    f.navigation->goToMatch(1);
    EXPECT_EQ(f.page.calls().last(), QStringLiteral("setCurrent(5, 1, true)"));
}

TEST(WebViewNavigationController, PageStartForgetsTheDocumentButKeepsTheQuery)
{
    Fixture f;
    f.ready();
    // Moves the values off their defaults, so the checks after pageStarted() can see them go back.
    f.send(QStringLiteral(R"({"type":"scroll","atTop":false,"atEnd":false})"));
    f.send(QStringLiteral(R"({"type":"zoomAllowed","allowed":false})"));
    f.navigation->search(QStringLiteral("do"));
    f.text(1, QStringLiteral("do"));

    QSignalSpy changed(f.navigation.get(), &WebViewNavigationController::changed);
    f.navigation->pageStarted();
    // Several values change, but listeners hear of it once.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(f.navigation->isReady());
    EXPECT_TRUE(f.navigation->atTop() && f.navigation->atEnd());
    EXPECT_TRUE(f.navigation->isZoomAllowed());
    EXPECT_FALSE(f.navigation->pageText());
    EXPECT_TRUE(f.navigation->matches().isEmpty());
    EXPECT_EQ(f.navigation->query(), QStringLiteral("do"));

    const int calls = static_cast<int>(f.page.calls().size());
    f.ready();
    // Just one more call: "ready" requests the text for the query that was kept.
    EXPECT_EQ(f.page.calls().size(), calls + 1);
    EXPECT_EQ(f.page.calls().last(), QStringLiteral("requestText()"));
    // The version is 1 once more, as in the former document, and must not be taken for a text
    // already known.
    f.text(1, QStringLiteral("x do"));
    EXPECT_EQ(f.page.calls().last(), QStringLiteral("highlight(1, [[2,4]], 0, false)"));
}

TEST(WebViewNavigationController, TextWithoutAQueryIsIgnoredAndDisposedControllersAreSilent)
{
    Fixture f;
    f.ready();
    f.text(1, QStringLiteral("unasked"));
    EXPECT_FALSE(f.navigation->pageText());

    QSignalSpy changed(f.navigation.get(), &WebViewNavigationController::changed);
    // The object still exists after dispose(), so late messages can reach it; they must not raise
    // a signal.
    f.navigation->dispose();
    f.send(QStringLiteral(R"({"type":"scroll","atTop":false,"atEnd":false})"));
    f.navigation->pageStarted();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(f.navigation->isDisposed());
}

} // namespace

// A page's text may hold lone surrogates, which JSON carries only as escapes the parser
// refuses: each becomes U+FFFD, one code unit for one, so the offsets of later matches hold.
TEST(WebViewNavigationController, LoneSurrogatesBecomeReplacementCharactersInPlace)
{
    Fixture f;
    f.ready();
    f.navigation->search(QStringLiteral("do"));
    struct Case
    {
        const char* name;
        QString body; // as the JSON text carries it
        QString text; // as the application keeps it
    };
    const QChar replacement(0xFFFD);
    // The last two cases must pass unchanged: an escaped pair is one valid character, and two
    // backslashes in JSON stand for one backslash, so the letters after them are plain text and no
    // escape.
    const Case cases[] = {
        {"an escaped lone high half", QStringLiteral("a\\ud83c do"),
            QStringLiteral("a") + replacement + QStringLiteral(" do")},
        {"an escaped lone low half", QStringLiteral("\\uDFB5do"),
            replacement + QStringLiteral("do")},
        {"a raw lone half", QStringLiteral("x") + QChar(0xD800) + QStringLiteral("do"),
            QStringLiteral("x") + replacement + QStringLiteral("do")},
        {"an escaped pair stays", QStringLiteral("\\ud83c\\udfb5do"),
            QString::fromUcs4(U"\U0001F3B5do")},
        {"an escaped backslash before u", QStringLiteral("\\\\ud83c do"),
            QStringLiteral("\\ud83c do")},
    };
    int version = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts a new document for each case, which drops the former text and, with "ready",
        // requests another.
        f.navigation->pageStarted();
        f.ready();
        f.text(++version, c.body);
        ASSERT_EQ(f.navigation->pageText(), c.text);
        ASSERT_EQ(f.navigation->matches().size(), 1);
        // In the first case "a" is unit 0, the replacement 1 and the space 2, so "do" starts at 3.
        // A half that was dropped, or replaced by more than one unit, would shift it.
        EXPECT_EQ(f.navigation->matches()[0].start, c.text.indexOf(QStringLiteral("do")));
    }
    EXPECT_TRUE(f.logs.isEmpty());
}

// A part the application cannot take ends the read through the failure path: the search stops
// waiting (its bar stops), one line is logged, and the next request reads the text anew.
TEST(WebViewNavigationController, ARefusedTextPartEndsTheRead)
{
    const auto part = [](Fixture& f, int version, int index, int count, const QString& body) {
        f.send(QStringLiteral(R"({"type":"text","version":%1,"text":"%2","part":%3,"parts":%4})")
                   .arg(version)
                   .arg(body)
                   .arg(index)
                   .arg(count));
    };
    struct Case
    {
        const char* name;
        // Begins a text in parts and then sends the message that must be refused, so that a read
        // is under way when it fails.
        std::function<void(Fixture&)> refuse;
    };
    const Case cases[] = {
        {"a part the parser refuses",
            [&](Fixture& f) {
                part(f, 2, 0, 3, QStringLiteral("do r"));
                // Cut off inside the string, so the message is not valid JSON, yet it must still
                // count as the failure of the text being read.
                f.send(QStringLiteral(R"({"type":"text","version":2,"text":"e m)"));
            }},
        {"a part out of turn",
            [&](Fixture& f) {
                part(f, 2, 0, 3, QStringLiteral("do r"));
                // Index 2 arrives where index 1 is due.
                part(f, 2, 2, 3, QStringLiteral("do"));
            }},
        {"a part longer than the gate allows",
            [&](Fixture& f) {
                part(f, 2, 0, 3, QStringLiteral("do r"));
                // As long as the gate allows even without the JSON around it, so the message is
                // refused for its size.
                part(f, 2, 1, 3, QString(WebViewMessageGate::defaultMaxLength, QLatin1Char('a')));
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.ready();
        f.navigation->search(QStringLiteral("do"));
        ASSERT_TRUE(f.navigation->isLoadingText());
        QSignalSpy changed(f.navigation.get(), &WebViewNavigationController::changed);
        c.refuse(f);
        EXPECT_FALSE(f.navigation->isLoadingText());
        EXPECT_GE(changed.size(), 1);
        EXPECT_FALSE(f.navigation->pageText().has_value());
        const QString failure = QStringLiteral("Unable to run the web view navigation script: ");
        // Filtered, because the gate writes a line of its own about the message that is too long.
        ASSERT_EQ(f.logs.filter(failure).size(), 1) << f.logs.join(QLatin1Char('\n')).toStdString();
        // The rest of that text changes nothing; the page's next text is searched.
        part(f, 2, 2, 3, QStringLiteral("o"));
        EXPECT_FALSE(f.navigation->isLoadingText());
        // The failed read does not block later ones: the page's notice makes the controller
        // request the text again.
        f.send(QStringLiteral(R"({"type":"textChanged"})"));
        EXPECT_TRUE(f.navigation->isLoadingText());
        f.text(3, QStringLiteral("do re"));
        EXPECT_EQ(f.navigation->matches().size(), 1);
        // Still the same single line: neither the leftover part nor the new read has added a
        // failure.
        EXPECT_EQ(f.logs.filter(failure).size(), 1);
    }
}

// Every match goes to the page, but no one call carries more than a bounded number of them.
TEST(WebViewNavigationController, ManyMatchesAreSentInBoundedParts)
{
    Fixture f;
    f.ready();
    f.navigation->search(QStringLiteral("a"));
    const qsizetype perCall = WebViewNavigationController::highlightRangesPerCall;
    // Enough for two full calls and a third with the remaining 5.
    const qsizetype count = perCall * 2 + 5;
    // Each letter is a match of its own, so match number i runs from i to i + 1.
    f.text(7, QString(count, QLatin1Char('a')));
    ASSERT_EQ(f.navigation->matches().size(), count);
    QStringList highlights = f.page.calls().filter(QStringLiteral("highlight("));
    ASSERT_EQ(highlights.size(), 3);
    qsizetype sent = 0;
    for (int part = 0; part < 3; ++part) {
        SCOPED_TRACE(part);
        const QString& call = highlights[part];
        // The separator stands between two ranges, so it occurs once less often than there are
        // ranges; hence the 1 added below.
        const qsizetype ranges = call.count(QStringLiteral("],["));
        const qsizetype expected = part < 2 ? perCall : 5;
        EXPECT_EQ(ranges + 1, expected);
        // sent is the number of matches in the earlier calls and so also the start of this call's
        // first range: 0, then perCall, then twice perCall.
        EXPECT_TRUE(
            call.startsWith(QStringLiteral("highlight(7, [[%1,%2]").arg(sent).arg(sent + 1)));
        // After the usual arguments come the index of the call and the number of calls. The
        // current match and the scroll flag are repeated in each one.
        EXPECT_TRUE(call.endsWith(QStringLiteral("], 0, true, %1, 3)").arg(part)))
            << call.right(40).toStdString();
        sent += expected;
    }
    // A few matches go in one call, as always.
    f.navigation->search(QStringLiteral("aaaa"));
    highlights = f.page.calls().filter(QStringLiteral("highlight("));
    // Four letters to a match leave about half of perCall matches, which fit in one call, and that
    // call has no index and count at its end.
    EXPECT_TRUE(highlights.last().endsWith(QStringLiteral("], 0, true)")));
}
