/*
 * Checks the click barrier between two connected messengers, with a fake host at one end that
 * records calls and sends clicks. raise() adds a callback and returns the function that releases
 * it; a click goes to the newest callback still raised. The host is told only when the first
 * raiser comes and when the last one goes, so the tests compare the exact list of calls.
 */
#include "app/web_pages/web_view_click_barrier.h"
#include "engine/binary_messenger.h"
#include "support/await.h"
#include "support/fake_host_channel.h"
#include "support/wait.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace veloran;

namespace {

// The form in which the fake host records a call: the method name, a space and the arguments as
// JSON.
const QString blocking = QStringLiteral(R"(setBlocking {"blocking": true})");
const QString unblocking = QStringLiteral(R"(setBlocking {"blocking": false})");

class WebViewClickBarrierTest : public ::testing::Test
{
protected:
    WebViewClickBarrierTest()
    {
        auto ends = BinaryMessenger::createPair();
        hostEnd = std::move(ends.first);
        appEnd = std::move(ends.second);
        host = std::make_unique<test::FakeHostChannel>(
            hostEnd.get(), WebViewClickBarrier::channelName);
        BinaryMessenger* app = appEnd.get();
        barrier = std::make_unique<WebViewClickBarrier>(
            WebViewClickBarrier::Options {[app] { return app; },
                [this](const QString& message, const QString&) { logged << message; }});
    }

    // The host reports a click on a web view and the application has answered it.
    MethodResult click()
    {
        return test::awaitTask(host->channel().invokeMethod(QStringLiteral("webViewClicked")));
    }

    std::unique_ptr<BinaryMessenger> hostEnd;
    // The barrier gets this messenger through a plain pointer, so it is declared first and
    // destroyed after the barrier.
    std::unique_ptr<BinaryMessenger> appEnd;
    std::unique_ptr<test::FakeHostChannel> host;
    std::unique_ptr<WebViewClickBarrier> barrier;
    QStringList logged;
};

TEST_F(WebViewClickBarrierTest, AClickGoesToTheNewestRaiserOnly)
{
    QStringList clicked;
    WebViewClickBarrier::Release outer = barrier->raise([&] { clicked << "outer"; });
    WebViewClickBarrier::Release inner = barrier->raise([&] { clicked << "inner"; });
    EXPECT_TRUE(click().isSuccess());
    EXPECT_EQ(clicked, QStringList {"inner"});

    inner();
    // A second release counts for nothing; if it counted, outer would lose its place and the count
    // would be 0.
    inner();
    EXPECT_EQ(barrier->raisedCount(), 1);
    EXPECT_TRUE(click().isSuccess());
    EXPECT_EQ(clicked, (QStringList {"inner", "outer"}));

    outer();
    EXPECT_TRUE(click().isSuccess()) << "a click with nobody raised is still answered";
    EXPECT_EQ(clicked, (QStringList {"inner", "outer"}));
}

TEST_F(WebViewClickBarrierTest, OnlyTheFirstRaiseAndTheLastReleaseReachTheHost)
{
    struct Case
    {
        const char* name;
        bool releaseNewestFirst;
    };
    for (const Case c : {Case {"newest first", true}, Case {"oldest first", false}}) {
        SCOPED_TRACE(c.name);
        // Both rounds use the same barrier and host, so the calls of the first round are dropped
        // here. Each round ends with nothing raised, which lets the next first raise reach the
        // host again.
        host->clear();
        WebViewClickBarrier::Release a = barrier->raise([] {});
        WebViewClickBarrier::Release b = barrier->raise([] {});
        (c.releaseNewestFirst ? b : a)();
        EXPECT_EQ(barrier->raisedCount(), 1);
        (c.releaseNewestFirst ? a : b)();
        // Wait before comparing, as the calls arrive later than raise and release return.
        ASSERT_TRUE(host->waitForCalls(2));
        EXPECT_EQ(host->calls(), (QStringList {blocking, unblocking}));
    }
    EXPECT_TRUE(logged.isEmpty()) << logged.join('\n').toStdString();
}

TEST_F(WebViewClickBarrierTest, AFailedCallIsLoggedAndTheBarrierStillWorks)
{
    host->answerWith(MethodResult::notImplemented());
    QStringList clicked;
    WebViewClickBarrier::Release release = barrier->raise([&] { clicked << "popover"; });
    click();
    // The host refused to block the clicks, yet the callback is still registered on the
    // application's side and gets the click.
    EXPECT_EQ(clicked, QStringList {"popover"});
    release();
    ASSERT_TRUE(test::waitFor([&] { return logged.size() == 2; }));
    EXPECT_EQ(logged,
        (QStringList {"Unable to block the clicks on the web views: not implemented",
            "Unable to unblock the clicks on the web views: not implemented"}));
}

} // namespace
