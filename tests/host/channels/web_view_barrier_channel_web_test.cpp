/*
 * Checks the barrier that keeps mouse clicks from web views while the application has blocking
 * switched on, and that reports a swallowed click back to it. Blocking is set by a message, then
 * real mouse events go to the view's input widget or hand-made ones straight to swallows. What got
 * through is seen from counters in the loaded page, and what was reported from the calls received
 * at the application's end. A click is treated as a whole: its press decides, and the release
 * follows that decision even if blocking has changed in between.
 */
#include "host/channels/web_view_barrier_channel.h"
#include "host/channels/web_view_channel_test_support.h"
#include "support/wait.h"

using namespace veloran;
using namespace veloran::test;

namespace {

// Counts the presses and releases the page itself sees.
const QString countingPage = QStringLiteral(
    "<html><body style='margin:0;min-height:100vh;background:rgb(200,40,90)'><script>"
    "var downs = 0, ups = 0;"
    "document.addEventListener('mousedown', function () { downs += 1; });"
    "document.addEventListener('mouseup', function () { ups += 1; });"
    "</script></body></html>");

// The tests compare exact counts, so both counters have to start from zero once the page is known
// to take input.
const QString resetCounts = QStringLiteral("downs = 0; ups = 0;");

// The channel is declared after the window and the messenger ends, so it is destroyed before
// either of them.
class WebViewBarrierChannelTest : public ::testing::Test
{
protected:
    WebViewBarrierChannelTest()
    {
        channel.registerWith(ends.hostEnd());
        view = views.addView(QRect(0, 0, 600, 600));
        // A plain widget beside the web view, from x = 600 on, for clicks that the barrier must
        // leave alone.
        outside = new QWidget(&views.window);
        outside->setGeometry(600, 0, 200, 600);
        outside->show();
    }

    // Returns void because ASSERT_TRUE needs it. A failure here ends this helper but not the test
    // that called it.
    void setBlocking(const QCborValue& blocking)
    {
        QCborMap arguments;
        arguments.insert(QStringLiteral("blocking"), blocking);
        ASSERT_TRUE(ends.call(QStringLiteral("setBlocking"), arguments).isSuccess());
    }

    int pageCount(const char* name)
    {
        return WebViewWindow::evaluate(view, QString::fromLatin1(name)).toInt();
    }

    // Mouse events are sent to this widget rather than to the view, as Qt WebEngine takes its
    // input in an inner widget.
    QWidget* input() const { return WebViewWindow::inputWidget(view); }

    WebViewWindow views;
    HostChannelEnds ends {WebViewBarrierChannel::channelName};
    WebViewBarrierChannel channel;
    QWebEngineView* view = nullptr;
    QWidget* outside = nullptr;
};

} // namespace

TEST_F(WebViewBarrierChannelTest, BlockingArgumentsAndUnknownMethods)
{
    struct Case
    {
        const char* name;
        QCborValue arguments;
        bool blocking;
    };
    QCborMap on;
    on.insert(QStringLiteral("blocking"), true);
    QCborMap text;
    text.insert(QStringLiteral("blocking"), QStringLiteral("true"));
    // Valid and faulty arguments alternate, so each faulty one is seen to switch blocking off and
    // not just to leave it off. The text "true" does not count as a boolean.
    const Case cases[] = {
        {"true", on, true},
        {"missing", QCborMap(), false},
        {"true again", on, true},
        {"not a bool", text, false},
        {"again", on, true},
        {"not a map", QCborValue(true), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MethodResult result = ends.call(QStringLiteral("setBlocking"), c.arguments);
        EXPECT_TRUE(result.isSuccess());
        EXPECT_TRUE(result.value().isNull());
        EXPECT_EQ(channel.isBlocking(), c.blocking);
    }
    // This name is the report the channel sends to the application; it is not a method the host
    // accepts.
    EXPECT_TRUE(ends.call(QStringLiteral("webViewClicked")).isNotImplemented());
}

TEST_F(WebViewBarrierChannelTest, ClickOnAWebViewIsSwallowedWholeAndReportedOnce)
{
    ASSERT_TRUE(WebViewWindow::loadHtml(view, countingPage));
    ASSERT_TRUE(WebViewWindow::waitForPaint(view, QColor(200, 40, 90)));
    ASSERT_TRUE(WebViewWindow::waitForInput(view, QPoint(100, 100), resetCounts));
    // Unblocked, the page sees the click.
    QTest::mouseClick(input(), Qt::LeftButton, {}, QPoint(100, 100));
    // The page handles input in another process, so its counter is polled instead of being read
    // once after the click.
    ASSERT_TRUE(waitFor([&] { return pageCount("ups") == 1; }, 10000));
    EXPECT_EQ(pageCount("downs"), 1);

    setBlocking(true);
    // The right button shows that blocking is not limited to left clicks.
    QTest::mousePress(input(), Qt::RightButton, {}, QPoint(100, 100));
    EXPECT_TRUE(channel.isSwallowingClick());
    QTest::mouseMove(input(), QPoint(150, 150));
    // The release comes 50 pixels away from the press in both directions and must still end the
    // swallowed click.
    QTest::mouseRelease(input(), Qt::RightButton, {}, QPoint(150, 150));
    EXPECT_FALSE(channel.isSwallowingClick());
    ASSERT_TRUE(ends.waitForReceived(1));

    // A later unblocked click is the page's second: the swallowed one never arrived.
    setBlocking(false);
    QTest::mouseClick(input(), Qt::LeftButton, {}, QPoint(100, 100));
    ASSERT_TRUE(waitFor([&] { return pageCount("ups") == 2; }, 10000));
    EXPECT_EQ(pageCount("downs"), 2);
    // Press, move and release made a single report, and the unblocked click after them added none.
    ASSERT_EQ(ends.received.size(), 1);
    EXPECT_EQ(ends.received.front().method, QStringLiteral("webViewClicked"));
}

TEST_F(WebViewBarrierChannelTest, ReleaseAfterBlockingEndedIsStillSwallowed)
{
    ASSERT_TRUE(WebViewWindow::loadHtml(view, countingPage));
    ASSERT_TRUE(WebViewWindow::waitForPaint(view, QColor(200, 40, 90)));
    ASSERT_TRUE(WebViewWindow::waitForInput(view, QPoint(100, 100), resetCounts));
    setBlocking(true);
    QTest::mousePress(input(), Qt::LeftButton, {}, QPoint(100, 100));
    // Blocking ends between press and release. If the release now got through, the page would see
    // a mouseup without its mousedown, and the counters below would differ.
    setBlocking(false);
    QTest::mouseRelease(input(), Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_FALSE(channel.isSwallowingClick());

    QTest::mouseClick(input(), Qt::LeftButton, {}, QPoint(100, 100));
    ASSERT_TRUE(waitFor([&] { return pageCount("ups") == 1; }, 10000));
    EXPECT_EQ(pageCount("downs"), 1);
    ASSERT_TRUE(ends.waitForReceived(1));
    EXPECT_EQ(ends.received.size(), 1);
}

TEST_F(WebViewBarrierChannelTest, ClicksOutsideTheWebViewsPass)
{
    setBlocking(true);
    // The local point (10, 10) in the outside widget is (610, 10) in the window, just right of the
    // web view's edge at 600.
    QMouseEvent outsidePress(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(610, 10),
        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    EXPECT_FALSE(channel.swallows(outside, &outsidePress));
    EXPECT_FALSE(channel.isSwallowingClick());
    // A click that began before blocking passes whole.
    setBlocking(false);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    // Calling swallows directly gives the barrier's verdict without the page being involved. This
    // press passes, so its release has to pass too although blocking is on by then; otherwise the
    // page would be left with a button held down.
    EXPECT_FALSE(channel.swallows(input(), &press));
    setBlocking(true);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 10), QPointF(10, 10),
        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    EXPECT_FALSE(channel.swallows(input(), &release));

    // Nothing was reported: the next click on the view is the first report.
    QTest::mouseClick(input(), Qt::LeftButton, {}, QPoint(100, 100));
    // Waiting for one report and then counting one shows that neither the outside press nor the
    // passed click had sent its own.
    ASSERT_TRUE(ends.waitForReceived(1));
    EXPECT_EQ(ends.received.size(), 1);
}
