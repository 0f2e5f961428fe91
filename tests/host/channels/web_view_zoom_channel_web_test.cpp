/*
 * Checks how the zoom channel changes a web view's zoom factor, through method calls, Ctrl with
 * the wheel, and touchpad pinches. The arithmetic is tested on its own first; the fixture then
 * joins the channel, a messenger pair and a real view. Two rules run through the tests:
 * setMagnification itself is never reported, and a view must be enabled before wheel or pinch
 * gestures can zoom it and before changes are reported. Reports arrive through the messenger, so
 * the tests wait for a number of them before they compare the list.
 */
#include "host/channels/web_view_channel_test_support.h"
#include "host/channels/web_view_zoom_channel.h"
#include "support/wait.h"

#include <QApplication>
#include <QCborArray>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QWheelEvent>
#include <cmath>

using namespace veloran;
using namespace veloran::test;

namespace {

// A page larger than the view in both directions, so that it can scroll either way.
const QString tallPage
    = QStringLiteral("<html><body style='margin:0'><div style='width:3000px;height:3000px;"
                     "background:linear-gradient(#fff,#000)'></div></body></html>");

// Declaration order matters: the channel is built last of the three objects, from the window's
// lookup, and destroyed first, while the messenger and the view still exist.
class WebViewZoomChannelTest : public ::testing::Test
{
protected:
    WebViewZoomChannelTest()
    {
        channel.registerWith(ends.hostEnd());
        view = views.addView();
    }

    // The value goes in unchecked, so that tests can also send text or a number that is not
    // finite.
    QCborMap magnificationArguments(const QCborValue& magnification) const
    {
        QCborMap map = idArguments(views.idOf(view));
        map.insert(QStringLiteral("magnification"), magnification);
        return map;
    }

    // A failed ASSERT leaves just this helper, not the test that called it; the test is marked as
    // failed but runs on.
    void enable(QWebEngineView* target)
    {
        ASSERT_TRUE(
            ends.call(QStringLiteral("enableMagnification"), idArguments(views.idOf(target)))
                .isSuccess());
    }

    // Delivers a wheel event at `point` of the view the way the window does, and answers
    // whether the monitor swallowed it.
    bool wheel(QPoint angleDelta, QPoint pixelDelta, Qt::KeyboardModifiers modifiers,
        Qt::ScrollPhase phase = Qt::NoScrollPhase, QPoint point = QPoint(400, 300))
    {
        // The engine's render widget may stand in for the view as the receiver of input, so the
        // event is aimed where real input would go.
        QWidget* receiver = WebViewWindow::inputWidget(view);
        const QPointF global = receiver->mapToGlobal(QPointF(point));
        QWheelEvent event(
            QPointF(point), global, pixelDelta, angleDelta, Qt::NoButton, modifiers, phase, false);
        // Calls the channel directly instead of sending the event. That makes the return value
        // visible, and an event the channel lets pass does not go on to scroll the page.
        return channel.zoomWithCommandWheel(receiver, &event);
    }

    // The reports sent so far, as magnifications.
    QList<double> reported() const
    {
        // Every report must concern the fixture's main view, so one sent for another view fails
        // here.
        QList<double> values;
        for (const MethodCall& call : ends.received) {
            EXPECT_EQ(call.method, QStringLiteral("magnificationChanged"));
            EXPECT_EQ(call.arguments.toMap().value(QStringLiteral("webViewId")).toInteger(),
                views.idOf(view));
            values.append(call.arguments.toMap().value(QStringLiteral("magnification")).toDouble());
        }
        return values;
    }

    WebViewWindow views;
    HostChannelEnds ends {WebViewZoomChannel::channelName};
    WebViewZoomChannel channel {views.lookup()};
    QWebEngineView* view = nullptr;
};

} // namespace

// A wheel step multiplies the zoom by an exponential of the distance, so equal steps in and out
// cancel. The result is then held between 1 and 3.
TEST(WebViewZoomArithmetic, WheelFactorsClampAndCentrePoint)
{
    struct Case
    {
        const char* name;
        double current;
        double deltaY;
        bool precise;
        double expected;
    };
    // The factor is exp(0.1) for each notch and exp(0.005) for each trackpad pixel. Five notches
    // in from 2.9 would give about 4.78, which is cut to 3; three out from 1.05 would give about
    // 0.78, which is raised to 1.
    const Case cases[] = {
        {"one notch", 1.0, 1.0, false, std::exp(0.1)},
        {"one trackpad pixel", 1.0, 1.0, true, std::exp(0.005)},
        {"notch out from 2", 2.0, -1.0, false, 2.0 * std::exp(-0.1)},
        {"clamped at 3", 2.9, 5.0, false, 3.0},
        {"clamped at 1", 1.05, -3.0, false, 1.0},
        {"no movement", 1.5, 0.0, true, 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(
            WebViewZoomChannel::wheelZoomTarget(c.current, c.deltaY, c.precise), c.expected, 1e-9);
    }
    // The centre is the point divided by the zoom, minus the point: 100 / 1.5 - 100 is -33.333,
    // and 50 / 1.5 - 50 is -16.667. At zoom 1 the two parts cancel to zero.
    const QPointF centre = WebViewZoomChannel::magnificationCentre(QPointF(100, 50), 1.5);
    EXPECT_NEAR(centre.x(), -33.333, 0.001);
    EXPECT_NEAR(centre.y(), -16.667, 0.001);
    EXPECT_EQ(WebViewZoomChannel::magnificationCentre(QPointF(100, 50), 1.0), QPointF(0, 0));
}

TEST_F(WebViewZoomChannelTest, BadArgumentsAndUnknownMethods)
{
    struct Case
    {
        const char* name;
        QString method;
        QCborValue arguments;
        MethodResult::Kind kind;
        QString code;
        QString message;
    };
    const QString notFound = QStringLiteral("WEBVIEW_NOT_FOUND");
    const QString noView = QStringLiteral("No webview for the given identifier.");
    const QString bad = QStringLiteral("BAD_ARGUMENTS");
    const QString noMagnification = QStringLiteral("No magnification given.");
    QCborMap textId;
    textId.insert(QStringLiteral("webViewId"), QStringLiteral("1"));
    const auto E = MethodResult::Kind::Error;
    // The rows also fix the order of the checks: method, then view, then magnification. The first
    // row has an unknown method and no arguments, and the last an unknown view and no
    // magnification; each must be answered for the earlier fault.
    const Case cases[] = {
        {"unknown method, checked first", QStringLiteral("zoomIn"), QCborValue(),
            MethodResult::Kind::NotImplemented, {}, {}},
        {"no arguments", QStringLiteral("getMagnification"), QCborValue(), E, notFound, noView},
        {"a list", QStringLiteral("enableMagnification"), QCborArray {1}, E, notFound, noView},
        {"text identifier", QStringLiteral("restoreMagnification"), textId, E, notFound, noView},
        {"unknown identifier", QStringLiteral("getMagnification"), idArguments(9999), E, notFound,
            noView},
        {"missing magnification", QStringLiteral("setMagnification"), idArguments(views.idOf(view)),
            E, bad, noMagnification},
        {"text magnification", QStringLiteral("setMagnification"),
            magnificationArguments(QStringLiteral("2")), E, bad, noMagnification},
        {"magnification not finite", QStringLiteral("setMagnification"),
            magnificationArguments(std::nan("")), E, bad, noMagnification},
        {"unknown view before the magnification", QStringLiteral("setMagnification"),
            idArguments(9999), E, notFound, noView},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MethodResult result = ends.call(c.method, c.arguments);
        EXPECT_EQ(result.kind(), c.kind);
        EXPECT_EQ(result.errorCode(), c.code);
        EXPECT_EQ(result.errorMessage(), c.message);
    }
    // None of the refused calls may have touched the zoom.
    EXPECT_EQ(view->zoomFactor(), 1.0);
}

TEST_F(WebViewZoomChannelTest, SetMagnificationClampsStoresAndReportsNothing)
{
    enable(view);
    struct Case
    {
        QCborValue requested;
        double expected;
    };
    // 0.5 and 5 lie outside the range and come back as 1 and 3. The repeated 1.5 shows that
    // setting the current value again also succeeds.
    const Case cases[] = {{0.5, 1.0}, {5, 3.0}, {2, 2.0}, {1.5, 1.5}, {1.5, 1.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested.toDouble());
        const MethodResult result
            = ends.call(QStringLiteral("setMagnification"), magnificationArguments(c.requested));
        ASSERT_TRUE(result.isSuccess());
        EXPECT_DOUBLE_EQ(result.value().toDouble(), c.expected);
        EXPECT_DOUBLE_EQ(view->zoomFactor(), c.expected);
        // What is remembered is the clamped value, not the requested one, so a later restore
        // cannot leave the range.
        EXPECT_EQ(channel.chosenMagnification(view), c.expected);
        EXPECT_DOUBLE_EQ(
            ends.call(QStringLiteral("getMagnification"), idArguments(views.idOf(view)))
                .value()
                .toDouble(),
            c.expected);
    }
    // A user's change is the first and only report.
    ASSERT_TRUE(wheel(QPoint(0, -120), QPoint(), Qt::ControlModifier));
    ASSERT_TRUE(ends.waitForReceived(1));
    // Reports from the setMagnification calls above would be in this list too and take the count
    // past one.
    EXPECT_EQ(reported().size(), 1);
}

TEST_F(WebViewZoomChannelTest, RestoreAfterLoadPutsTheChosenValueBack)
{
    enable(view);
    // Without a chosen value nothing happens.
    ASSERT_TRUE(ends.call(QStringLiteral("restoreMagnification"), idArguments(views.idOf(view)))
                    .isSuccess());
    EXPECT_EQ(view->zoomFactor(), 1.0);

    ASSERT_TRUE(
        ends.call(QStringLiteral("setMagnification"), magnificationArguments(2.0)).isSuccess());
    // Within the tolerance: nothing set, nothing reported.
    view->setZoomFactor(2.0009);
    // 2.0009 is 0.0009 away from the chosen 2.0, close enough to count as unchanged, so the view
    // keeps the slightly different value.
    ASSERT_TRUE(ends.call(QStringLiteral("restoreMagnification"), idArguments(views.idOf(view)))
                    .isSuccess());
    EXPECT_DOUBLE_EQ(view->zoomFactor(), 2.0009);
    // A load that reset the zoom: restored and reported.
    view->setZoomFactor(1.0);
    ASSERT_TRUE(ends.call(QStringLiteral("restoreMagnification"), idArguments(views.idOf(view)))
                    .isSuccess());
    EXPECT_DOUBLE_EQ(view->zoomFactor(), 2.0);
    ASSERT_TRUE(ends.waitForReceived(1));
    // Exactly one entry: the two earlier restores and the setMagnification call must have sent
    // nothing.
    EXPECT_EQ(reported(), QList<double>({2.0}));
}

TEST_F(WebViewZoomChannelTest, NeverEnabledViewZoomsOnRequestButNeverReports)
{
    ASSERT_TRUE(
        ends.call(QStringLiteral("setMagnification"), magnificationArguments(2.0)).isSuccess());
    // Plays the part of a load that resets the zoom. The chosen value is remembered for a view
    // that was never enabled, so the restore still works; it just goes unreported.
    view->setZoomFactor(1.0);
    ASSERT_TRUE(ends.call(QStringLiteral("restoreMagnification"), idArguments(views.idOf(view)))
                    .isSuccess());
    EXPECT_DOUBLE_EQ(view->zoomFactor(), 2.0);
    // Nor is it captured by the wheel.
    EXPECT_FALSE(wheel(QPoint(0, 120), QPoint(), Qt::ControlModifier));
    EXPECT_DOUBLE_EQ(view->zoomFactor(), 2.0);

    // Once enabled, a wheel zoom is its first report.
    enable(view);
    ASSERT_TRUE(wheel(QPoint(0, 120), QPoint(), Qt::ControlModifier));
    ASSERT_TRUE(ends.waitForReceived(1));
    // A count of one also covers the calls made before the view was enabled: a report from any of
    // them would be in the list as well.
    EXPECT_EQ(ends.received.size(), 1);
}

// The steps run in order on one view, and each builds on the zoom and the capture left by those
// before it. Moving a row changes what the later ones must expect.
TEST_F(WebViewZoomChannelTest, CommandWheelCapturesZoomsAndSwallows)
{
    enable(view);
    struct Step
    {
        const char* name;
        QPoint angleDelta;
        QPoint pixelDelta;
        Qt::KeyboardModifiers modifiers;
        Qt::ScrollPhase phase;
        bool swallowed;
        double zoomAfter;
    };
    const double notch = std::exp(0.1);
    const double pixel = std::exp(0.005);
    // In the trackpad rows the pixel distance decides, not the angle: one pixel gives exp(0.005)
    // although the angle delta is 8. A gesture begun with Ctrl stays captured until its end event,
    // which is why the same momentum event is swallowed before the end and passes after it.
    const Step steps[] = {
        {"no Ctrl passes", QPoint(0, 120), QPoint(), Qt::NoModifier, Qt::NoScrollPhase, false, 1.0},
        {"a notch zooms in", QPoint(0, 120), QPoint(), Qt::ControlModifier, Qt::NoScrollPhase, true,
            notch},
        {"horizontal-dominant passes", QPoint(240, 120), QPoint(), Qt::ControlModifier,
            Qt::NoScrollPhase, false, notch},
        {"a notch back out", QPoint(0, -120), QPoint(), Qt::ControlModifier, Qt::NoScrollPhase,
            true, 1.0},
        {"out at the lower limit: swallowed, unchanged", QPoint(0, -120), QPoint(),
            Qt::ControlModifier, Qt::NoScrollPhase, true, 1.0},
        {"trackpad gesture begins", QPoint(0, 8), QPoint(0, 1), Qt::ControlModifier,
            Qt::ScrollBegin, true, pixel},
        {"Ctrl released mid-gesture keeps the capture", QPoint(0, 8), QPoint(0, 1), Qt::NoModifier,
            Qt::ScrollUpdate, true, pixel * pixel},
        {"momentum is swallowed without zooming", QPoint(0, 80), QPoint(0, 10), Qt::NoModifier,
            Qt::ScrollMomentum, true, pixel * pixel},
        {"the end releases the capture", QPoint(), QPoint(), Qt::NoModifier, Qt::ScrollEnd, true,
            pixel * pixel},
        {"after the end, momentum passes", QPoint(0, 80), QPoint(0, 10), Qt::NoModifier,
            Qt::ScrollMomentum, false, pixel * pixel},
    };
    int expectedReports = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        const double before = view->zoomFactor();
        EXPECT_EQ(wheel(s.angleDelta, s.pixelDelta, s.modifiers, s.phase), s.swallowed);
        EXPECT_NEAR(view->zoomFactor(), s.zoomAfter, 1e-9);
        // Counts changes of the zoom, not swallowed events: at the lower limit and during momentum
        // an event is swallowed with nothing to report.
        if (view->zoomFactor() != before)
            ++expectedReports;
    }
    ASSERT_TRUE(ends.waitForReceived(expectedReports));
    const QList<double> values = reported();
    ASSERT_EQ(values.size(), expectedReports);
    // The first change was the notch in, and the last was the second trackpad pixel on top of the
    // first.
    EXPECT_NEAR(values.front(), notch, 1e-9);
    EXPECT_NEAR(values.back(), pixel * pixel, 1e-9);
}

TEST_F(WebViewZoomChannelTest, CommandWheelAtTheUpperLimitChangesAndSendsNothing)
{
    enable(view);
    ASSERT_TRUE(
        ends.call(QStringLiteral("setMagnification"), magnificationArguments(3.0)).isSuccess());
    // At the limit the event is still swallowed, or the page would scroll under a user who is
    // trying to zoom.
    EXPECT_TRUE(wheel(QPoint(0, 120), QPoint(), Qt::ControlModifier));
    EXPECT_DOUBLE_EQ(view->zoomFactor(), 3.0);
    // The next change is the first report.
    EXPECT_TRUE(wheel(QPoint(0, -120), QPoint(), Qt::ControlModifier));
    ASSERT_TRUE(ends.waitForReceived(1));
    EXPECT_EQ(ends.received.size(), 1);
    // Had the swallowed event at the limit sent a report, the first value here would be 3 instead
    // of about 2.71.
    EXPECT_NEAR(reported().front(), 3.0 * std::exp(-0.1), 1e-9);
}

// Sends real events through the application rather than calling the channel directly, so this also
// covers the way the channel gets hold of them. The page has to be larger than the view, since
// keeping a point under the pointer means scrolling.
TEST_F(WebViewZoomChannelTest, WheelEventThroughTheApplicationZoomsAboutThePointer)
{
    ASSERT_TRUE(WebViewWindow::loadHtml(view, tallPage));
    enable(view);
    QWidget* receiver = WebViewWindow::inputWidget(view);
    // Where the page is scrolled, in CSS pixels (the page reports view pixels).
    const auto scrolled = [&] { return view->page()->scrollPosition() / view->zoomFactor(); };
    // Allows 3 CSS pixels on each axis, which leaves room for rounded scroll positions.
    const auto near = [](QPointF a, QPointF b) {
        return std::abs(a.x() - b.x()) < 3 && std::abs(a.y() - b.y()) < 3;
    };
    struct Step
    {
        QPoint point;
        int notches;
    };
    // Adds up where the page should be scrolled after each step. Four notches at (400, 300) take
    // the zoom from 1 to about 1.49; the pointer was over document x 400 and would now be over
    // 268, so the page must scroll by about 132, and by about 99 downwards.
    QPointF expected(0, 0);
    int reports = 0;
    for (const Step& step :
        {Step {QPoint(400, 300), 4}, Step {QPoint(200, 100), 3}, Step {QPoint(700, 500), -2}}) {
        SCOPED_TRACE(testing::Message() << step.point.x() << "," << step.point.y());
        const double before = view->zoomFactor();
        // Needs no clamping: the zoom passes through exp(0.4), exp(0.7) and exp(0.5), about 1.49,
        // 2.01 and 1.65, all between 1 and 3.
        const double after = before * std::exp(0.1 * step.notches);
        // The document point under the pointer stays under it.
        expected += QPointF(step.point) / before - QPointF(step.point) / after;
        QWheelEvent event(QPointF(step.point), receiver->mapToGlobal(QPointF(step.point)), QPoint(),
            QPoint(0, 120 * step.notches), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase,
            false);
        QApplication::sendEvent(receiver, &event);
        // The running count makes each step wait for its own report, so the last value read below
        // belongs to this step.
        ASSERT_TRUE(ends.waitForReceived(++reports));
        EXPECT_NEAR(reported().back(), after, 1e-9);
        // The zoom factor changes at once, but the page scrolls in its own time, so the position
        // is polled.
        EXPECT_TRUE(waitFor([&] { return near(scrolled(), expected); }, 10000))
            << "scrolled to " << scrolled().x() << ", " << scrolled().y() << " instead of "
            << expected.x() << ", " << expected.y();
    }
}

// A pinch step multiplies the zoom by one plus the scale delta, within limits wider than the
// wheel's.
TEST(WebViewZoomArithmetic, PinchStepsStayInTheEnginesRange)
{
    struct Case
    {
        const char* name;
        double current;
        double scaleDelta;
        double expected;
    };
    // From 3.0 a step of 0.2 gives 3.6, which the wheel could not reach. 4.8 times 1.5 is 7.2 and
    // 0.3 times 0.5 is 0.15, so both end at a limit. A step that is not a number leaves the zoom
    // as it was.
    const Case cases[] = {
        {"5 % larger", 1.0, 0.05, 1.05},
        {"10 % smaller from 2", 2.0, -0.1, 1.8},
        {"beyond the wheel's upper limit", 3.0, 0.2, 3.6},
        {"clamped at the engine's top", 4.8, 0.5, WebViewZoomChannel::maximumPinchMagnification},
        {"clamped at the engine's bottom", 0.3, -0.5,
            WebViewZoomChannel::minimumPinchMagnification},
        {"not a number changes nothing", 1.5, std::nan(""), 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(WebViewZoomChannel::pinchZoomTarget(c.current, c.scaleDelta), c.expected, 1e-9);
    }
}

// A touchpad pinch as the window delivers it: begin, scale steps, end, at `point` of the view.
void pinch(QWebEngineView* view, QPoint point, const QList<double>& steps)
{
    QWidget* receiver = WebViewWindow::inputWidget(view);
    const QPointF global = receiver->mapToGlobal(QPointF(point));
    const auto send = [&](Qt::NativeGestureType type, double value) {
        // The 2 is the number of fingers. The same point serves as local and scene position, and
        // the global one is worked out from the receiver.
        QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, QPointF(point),
            QPointF(point), global, value, QPointF());
        QApplication::sendEvent(receiver, &event);
    };
    // The scale steps are sent between a begin and an end, which carry no scale of their own.
    send(Qt::BeginNativeGesture, 0);
    for (const double step : steps)
        send(Qt::ZoomNativeGesture, step);
    send(Qt::EndNativeGesture, 0);
}

TEST_F(WebViewZoomChannelTest, PinchChangesTheZoomFactorNeverThePageScale)
{
    // The second view takes the top left quarter of the window and the main one moves to the
    // bottom right, so they do not overlap and both stay on screen.
    QWebEngineView* other = views.addView(QRect(0, 0, 400, 300));
    view->setGeometry(400, 300, 400, 300);
    for (QWebEngineView* each : {view, other})
        ASSERT_TRUE(WebViewWindow::loadHtml(each, tallPage));
    enable(view);
    // The engine's own pinch zoom would show in visualViewport.scale, which the view's zoom factor
    // does not alter. A value of 1 therefore means that the engine did not act on the gesture
    // itself.
    const auto pageScale = [](QWebEngineView* each) {
        return WebViewWindow::evaluate(each, QStringLiteral("window.visualViewport.scale"))
            .toDouble();
    };

    // Over the enabled view: the zoom factor follows the fingers and is reported.
    pinch(view, QPoint(200, 150), {0.25, 0.25, -0.1});
    // The steps compound: 1.25 times 1.25 times 0.9 is 1.40625, not the 1.4 that adding them up
    // would give.
    const double expected = 1.0 * 1.25 * 1.25 * 0.9;
    EXPECT_NEAR(view->zoomFactor(), expected, 1e-9);
    // One report for each of the three scale steps; the begin and end events send none.
    ASSERT_TRUE(ends.waitForReceived(3));
    EXPECT_NEAR(reported().back(), expected, 1e-9);
    // A load resets the zoom factor; the pinched value comes back.
    view->setZoomFactor(1.0);
    ASSERT_TRUE(ends.call(QStringLiteral("restoreMagnification"), idArguments(views.idOf(view)))
                    .isSuccess());
    EXPECT_NEAR(view->zoomFactor(), expected, 1e-9);
    ASSERT_TRUE(ends.waitForReceived(4));

    // Over a view never enabled: nothing changes and nothing is reported.
    pinch(other, QPoint(200, 150), {0.5, 0.5});
    EXPECT_EQ(other->zoomFactor(), 1.0);

    // The engine never scaled either page on its own (it would have by now: its answers
    // come after the gestures it was sent).
    EXPECT_DOUBLE_EQ(pageScale(view), 1.0);
    EXPECT_DOUBLE_EQ(pageScale(other), 1.0);
    // Three pinch steps and one restore make four. Checked last, after the page scale queries have
    // run the event loop, so that a stray report from the other view has had time to arrive.
    EXPECT_EQ(ends.received.size(), 4);
}
