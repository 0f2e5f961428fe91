// Hostile pages that are hard to read: a 10 MB document, surrogates at every text part's
// boundary, and a page that keeps the page script posting, in the real embedded page.
#include "support/hostile_web_page_session.h"
#include "support/wait.h"

using namespace veloran;
using namespace veloran::test;

namespace {

TEST(HostileWebPages, LargeOddAndRestlessDocumentsKeepTheToolsWorking)
{
    HostileWebPageSession session;
    ASSERT_TRUE(session.settled());
    const long applicationAtStart = session.applicationKb();

    {
        SCOPED_TRACE("a 10 MB document");
        ASSERT_TRUE(session.open(QStringLiteral("large_dom.html")));
        session.expectToolsWork();
        std::fprintf(stderr,
            "10 MB document: longest GUI stall %lld ms, application %ld KiB, "
            "page process %ld KiB\n",
            static_cast<long long>(session.stalls.longestStallMs), session.applicationKb(),
            session.pageProcessKb());
        EXPECT_LT(session.stalls.longestStallMs, HostileWebPageSession::stallBoundMs);
        session.expectNothingOutside();
    }
    {
        SCOPED_TRACE("an emoji at every 64 Ki boundary and lone surrogates");
        ASSERT_TRUE(session.open(QStringLiteral("surrogates.html")));
        session.expectToolsWork();
        session.navigation()->search(QStringLiteral("needle"));
        ASSERT_TRUE(waitFor(
            [&] {
                return !session.navigation()->isLoadingText() && session.navigation()->pageText();
            },
            waitLimitMs));
        EXPECT_EQ(session.navigation()->matches().size(), 25);
        EXPECT_TRUE(session.logged.filter(QStringLiteral("navigation script")).isEmpty())
            << session.logged.join(QLatin1Char('\n')).toStdString();
        session.navigation()->clearSearch();
        EXPECT_LT(session.stalls.longestStallMs, HostileWebPageSession::stallBoundMs);
        session.expectNothingOutside();
    }
    {
        SCOPED_TRACE("a page that keeps the page script posting");
        ASSERT_TRUE(session.open(QStringLiteral("channel_flood.html")));
        // The page changes its text 20 times a second and its zoom rules every two seconds: the
        // search follows the text, zoom waits for the rules to allow it.
        session.expectToolsWork();
        EXPECT_TRUE(session.logged.filter(QStringLiteral("Ignoring web page messages")).isEmpty())
            << "the page script's own pace stays under the channel's limit";
        EXPECT_LT(session.stalls.longestStallMs, HostileWebPageSession::stallBoundMs);
        session.expectNothingOutside();
    }
    // The documents are gone with the pages: the application keeps no copy of them. This also
    // leaves the restless page, which the loading indicators' repaints over it once kept from
    // committing the next page.
    ASSERT_TRUE(session.open(QStringLiteral("index.html")));
    const long applicationAtEnd = session.applicationKb();
    std::fprintf(stderr, "application %ld KiB at start, %ld KiB at the end\n", applicationAtStart,
        applicationAtEnd);
    EXPECT_LT(applicationAtEnd - applicationAtStart, 400 * 1024) << "KiB";
}

// Counts the paint events a widget gets.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QObject* watched) { watched->installEventFilter(this); }

    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// The spinner and the bar lie over the web view, and each of their repaints makes the window
// draw the view again: at every animation frame, over a page that keeps drawing itself, the
// engine found no time to commit the next page (the restless page above could not be left).
TEST(HostileWebPages, LoadingIndicatorsOverThePageRepaintAtAModestPace)
{
    HostileWebPageSession session;
    ASSERT_TRUE(session.settled());
    HttpTestResponse stalled;
    stalled.stall = true;
    session.server.setResponse(QStringLiteral("/web/hostile/stalled"), stalled);
    auto* spinner = session.page->findChild<CircularProgressIndicator*>();
    auto* bar = session.page->findChild<QProgressBar*>(QStringLiteral("webViewProgressBar"));
    ASSERT_NE(spinner, nullptr);
    ASSERT_NE(bar, nullptr);

    session.controller()->load(hostileWebPageUrl(session.server, QStringLiteral("stalled")));
    ASSERT_TRUE(waitFor([&] { return spinner->isVisible() && bar->isVisible(); }, waitLimitMs));
    PaintCounter spinnerPaints(spinner);
    PaintCounter barPaints(bar);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(waitFor([&] { return spinnerPaints.paints >= 12; }, waitLimitMs))
        << "the spinner turns";
    const qint64 elapsedMs = clock.elapsed();
    EXPECT_TRUE(session.page->isLoading());
    // About ten steps a second, with room for a few repaints of other causes.
    EXPECT_LE(spinnerPaints.paints, elapsedMs / 80 + 3) << "in " << elapsedMs << " ms";
    EXPECT_LE(barPaints.paints, elapsedMs / 80 + 3) << "in " << elapsedMs << " ms";
}

} // namespace
