// Hostile pages that are hard to read: a 10 MB document and surrogates at every text part's
// boundary, in the real embedded page.
#include "support/hostile_web_page_session.h"

using namespace veloran;
using namespace veloran::test;

namespace {

TEST(HostileWebPages, LargeAndOddDocumentsKeepTheToolsWorking)
{
    HostileWebPageSession session;
    ASSERT_TRUE(session.settled());
    // Measured after the session has settled, so that start-up memory is not counted as growth.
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
        // Read after the tools have been used, so the longest stall covers both loading the
        // document and working on it.
        EXPECT_LT(session.stalls.longestStallMs, HostileWebPageSession::stallBoundMs);
        session.expectNothingOutside();
    }
    {
        SCOPED_TRACE("an emoji at every 64 Ki boundary and lone surrogates");
        ASSERT_TRUE(session.open(QStringLiteral("surrogates.html")));
        session.expectToolsWork();
        session.navigation()->search(QStringLiteral("needle"));
        // Both conditions are needed: a cleared loading flag alone could also mean that no text
        // has arrived.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return !session.navigation()->isLoadingText() && session.navigation()->pageText();
            },
            HostileWebPageSession::endStateTimeoutMs));
        EXPECT_EQ(session.navigation()->matches().size(), 25);
        // Matches could be right although a script complained, so the log is checked as well.
        EXPECT_TRUE(session.logged.filter(QStringLiteral("navigation script")).isEmpty())
            << session.logged.join(QLatin1Char('\n')).toStdString();
        session.navigation()->clearSearch();
        EXPECT_LT(session.stalls.longestStallMs, HostileWebPageSession::stallBoundMs);
        session.expectNothingOutside();
    }
    // The documents are gone with the pages: the application keeps no copy of them.
    ASSERT_TRUE(session.open(QStringLiteral("index.html")));
    // Measured with the small index page open, after the heavy documents have been replaced.
    const long applicationAtEnd = session.applicationKb();
    std::fprintf(stderr, "application %ld KiB at start, %ld KiB at the end\n", applicationAtStart,
        applicationAtEnd);
    // Both readings are in KiB, so the limit is 409600 KiB, or 400 MiB, of growth. It is a coarse
    // bound that leaves room for caches and allocator slack.
    EXPECT_LT(applicationAtEnd - applicationAtStart, 400 * 1024) << "KiB";
}

} // namespace
