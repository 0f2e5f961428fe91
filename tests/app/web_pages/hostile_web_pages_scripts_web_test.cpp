// Hostile pages whose scripts get in the way: one that does not yield for 5 s, one whose policy
// allows no script, and frames that play media, in the real embedded page.
#include "app/web_pages/platform_web_view_media_controller.h"
#include "support/hostile_web_page_session.h"
#include "support/wait.h"

using namespace veloran;
using namespace veloran::test;

namespace {

TEST(HostileWebPages, BusyStrictAndPlayingPagesLeaveTheWindowResponsive)
{
    HostileWebPageSession session;
    ASSERT_TRUE(session.settled());

    {
        SCOPED_TRACE("a script that does not yield for 5 s");
        ASSERT_TRUE(session.open(QStringLiteral("busy_script.html")));
        // The page's own thread is held; ours is not: search, zoom and paging wait for the
        // page without holding up the window.
        session.navigation()->search(QStringLiteral("needle"));
        awaitTask(session.page->zoomTarget()->setZoom(1.5), waitLimitMs);
        ASSERT_TRUE(waitFor(
            [&] {
                return session.evaluateInPage(QStringLiteral("window.busyRuns || 0")).toInt() >= 2;
            },
            waitLimitMs));
        EXPECT_TRUE(
            waitFor([&] { return !session.navigation()->matches().isEmpty(); }, waitLimitMs));
        session.navigation()->clearSearch();
        std::fprintf(stderr, "busy script: longest GUI stall %lld ms\n",
            static_cast<long long>(session.stalls.longestStallMs));
        EXPECT_LT(session.stalls.longestStallMs, HostileWebPageSession::stallBoundMs);
        session.expectToolsWork();
        session.expectNothingOutside();
    }
    {
        SCOPED_TRACE("a strict content security policy");
        ASSERT_TRUE(session.open(QStringLiteral("strict_csp.html")));
        EXPECT_EQ(session.controller()->title(), QStringLiteral("Strict policy"));
        session.expectToolsWork();
        EXPECT_LT(session.stalls.longestStallMs, HostileWebPageSession::stallBoundMs);
        session.expectNothingOutside();
    }
    {
        SCOPED_TRACE("frames that play media");
        ASSERT_TRUE(session.open(QStringLiteral("media_frames.html")));
        // A click in each frame starts its sound.
        for (const QPoint at : {QPoint(100, 60), QPoint(480, 60)})
            QTest::mouseClick(session.page->webView()->focusProxy(), Qt::LeftButton, {}, at);
        session.expectToolsWork();
        // Leaving the page pauses what plays, however that ends, without holding up the window.
        ResourcesWebViewPanelArguments hidden = session.page->arguments();
        hidden.isActive = false;
        session.page->hide(); // as the hub's stack hides a page the user leaves
        session.page->reconfigure(hidden);
        ASSERT_TRUE(waitFor([&] { return session.controller()->isAudioMuted(); }, waitLimitMs));
        hidden.isActive = true;
        session.page->show();
        session.page->reconfigure(hidden);
        EXPECT_TRUE(waitFor([&] { return !session.controller()->isAudioMuted(); }, waitLimitMs));
        EXPECT_LT(session.stalls.longestStallMs, HostileWebPageSession::stallBoundMs);
        session.expectNothingOutside();
    }
}

} // namespace
