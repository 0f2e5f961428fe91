// Hostile pages that ask for windows outside the page: dialogs, new windows and links that
// load no document, in the real embedded page.
#include "support/hostile_web_page_session.h"
#include "support/wait.h"

using namespace veloran;
using namespace veloran::test;

namespace {

// Three pages are loaded one after another into the same session, so the later blocks also show
// that the view still works after the earlier pages.
TEST(HostileWebPages, DialogsWindowsAndLinksStayInsideTheView)
{
    HostileWebPageSession session;
    ASSERT_TRUE(session.settled());

    {
        SCOPED_TRACE("alerts, confirms and prompts on load and in a loop");
        ASSERT_TRUE(session.open(QStringLiteral("alerts.html")));
        EXPECT_EQ(
            session.controller()->title(), QStringLiteral("Alerts: confirm=false prompt=null"));
        // Until the page has set its counter the value is undefined, and `|| 0` turns that into 0
        // so that polling can go on. Waiting for 20 alerts gives the log check below repeats to
        // collapse.
        ASSERT_TRUE(waitFor(
            [&] {
                return session.evaluateInPage(QStringLiteral("window.alertsAsked || 0")).toInt()
                    >= 20;
            },
            waitLimitMs));
        // At least 20 requests leave exactly one line, so a looping page does not flood the log.
        EXPECT_EQ(session.logged.filter(QStringLiteral("dialogs are not shown")).size(), 1);
        session.expectToolsWork();
        EXPECT_LT(session.stalls.longestStallMs, HostileWebPageSession::stallBoundMs);
        session.expectNothingOutside();
    }
    {
        SCOPED_TRACE("window.open in a loop");
        ASSERT_TRUE(session.open(QStringLiteral("window_open.html")));
        const auto refused = [&] {
            return session.evaluateInPage(QStringLiteral("window.windowsRefused || 0")).toInt();
        };
        ASSERT_TRUE(waitFor([&] { return refused() >= 300; }, waitLimitMs));
        // The first reading is taken only after 300 refused calls, so memory the page process
        // takes while warming up does not count as growth.
        const long before = session.pageProcessKb();
        const int refusedBefore = refused();
        ASSERT_TRUE(waitFor([&] { return refused() >= refusedBefore + 600; }, waitLimitMs));
        const long after = session.pageProcessKb();
        std::fprintf(stderr, "window.open loop: page process %ld KiB -> %ld KiB over %d calls\n",
            before, after, refused() - refusedBefore);
        // The bound is 64 MiB; spread over the 600 further calls that is about 109 KiB a call.
        EXPECT_LT(after - before, 64 * 1024) << "KiB";
        EXPECT_EQ(session.evaluateInPage(QStringLiteral("window.windowsOpened || 0")).toInt(), 0);
        // findChildren searches the whole object tree, so a second page object made for a refused
        // window and left under the view would raise the count.
        EXPECT_EQ(session.page->findChildren<QWebEnginePage*>().size(), 1);
        session.expectToolsWork();
        EXPECT_LT(session.stalls.longestStallMs, HostileWebPageSession::stallBoundMs);
        session.expectNothingOutside();
    }
    {
        SCOPED_TRACE("mail, no-content, download and unknown-scheme links");
        ASSERT_TRUE(session.open(QStringLiteral("links.html")));
        const QUrl links = session.controller()->url();
        for (const char* id : {"mail", "no-content", "download", "unknown-scheme"}) {
            SCOPED_TRACE(id);
            int ends = 0;
            // The watch is set before the click so that a quick end is not missed. It counts
            // failed loads too, because the lambda ignores the result.
            const QMetaObject::Connection watch = QObject::connect(session.controller(),
                &QWebEnginePage::loadFinished, session.page, [&ends] { ++ends; });
            session.evaluateInPage(QStringLiteral("document.getElementById('%1').click(); true")
                                       .arg(QString::fromLatin1(id)));
            ASSERT_TRUE(waitFor([&] { return ends > 0; }, waitLimitMs));
            // The lambda refers to this pass's `ends`, so the connection has to go before the
            // variable does.
            QObject::disconnect(watch);
            std::fprintf(stderr, "%s: longest GUI stall so far %lld ms\n", id,
                static_cast<long long>(session.stalls.longestStallMs));
            EXPECT_TRUE(session.settled());
            EXPECT_FALSE(session.page->spinner()->isVisible());
            EXPECT_FALSE(session.page->progressBar()->isVisible());
            EXPECT_EQ(session.controller()->url(), links);
        }
        session.expectToolsWork();
        EXPECT_LT(session.stalls.longestStallMs, HostileWebPageSession::stallBoundMs);
        session.expectNothingOutside();
    }
}

} // namespace
